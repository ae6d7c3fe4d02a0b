#include "command_table.hpp"

#include "build_config.hpp"
#include "commands.hpp"
#include "sign_in.hpp"

namespace quellora::app {

shell::CommandTable host_commands() {
  shell::CommandTable table{
      {"set_active_sadhaks", set_active_sadhaks},   {"focus_shield", focus_shield},
      {"stash_offline_queue", stash_offline_queue}, {"take_offline_queue", take_offline_queue},
      {"ack_offline_queue", ack_offline_queue},     {"google_sign_in_begin", google_sign_in_begin},
  };
#if QUELLORA_TEST_COMMANDS
  // Test builds only: lets end-to-end tests see what reaches the host, and from where.
  table.emplace("test_echo", [](shell::Application&, const shell::Json& args) {
    return shell::Result<shell::Json>(args);
  });
#endif
  return table;
}

}  // namespace quellora::app
