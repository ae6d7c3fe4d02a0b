#include "lib/command_table.hpp"

#include "build_config.hpp"
#include "lib/command_names.hpp"
#include "lib/commands.hpp"
#include "lib/host.hpp"
#include "lib/sign_in.hpp"

namespace quellora::app {

namespace {

using platform::Application;
using platform::CommandHandler;

std::vector<HostCommand> build_list() {
  using enum Callers;
  std::vector<HostCommand> list{
      {command::kSetActiveSadhaks, [](Host& h) { return set_active_sadhaks(h.live_count); },
       builtin_and_site},
      {command::kFocusShield, [](Host& h) { return focus_shield(h.shield); }, builtin_and_site},
      {command::kTakeOfflineQueue, [](Host& h) { return take_offline_queue(h.queue); },
       builtin_and_site},
      {command::kAckOfflineQueue, [](Host& h) { return ack_offline_queue(h.queue); },
       builtin_and_site},
      {command::kGoogleSignInBegin,
       [](Host& h) -> CommandHandler {
         return [&sign_in = h.sign_in](Application& app, const base::Json& args) {
           return google_sign_in_begin(app, sign_in, args);
         };
       },
       builtin_and_site},
      // Only the built-in page stores sittings on this computer.
      {command::kStashOfflineQueue, [](Host& h) { return stash_offline_queue(h.queue); },
       builtin_only},
  };
#if QUELLORA_TEST_COMMANDS
  // Test builds only: lets end-to-end tests see what reaches the host, and from where.
  list.push_back({command::kTestEcho,
                  [](Host&) -> CommandHandler {
                    return [](Application&, const base::Json& args) {
                      return base::Result<base::Json>(args);
                    };
                  },
                  builtin_only});
#endif
  return list;
}

std::vector<std::string> names_where(bool (*admits)(Callers)) {
  std::vector<std::string> names;
  for (const HostCommand& entry : host_command_list())
    if (admits(entry.callers)) names.emplace_back(entry.name);
  return names;
}

}  // namespace

const std::vector<HostCommand>& host_command_list() {
  static const std::vector<HostCommand> list = build_list();
  return list;
}

std::vector<std::string> builtin_command_names() {
  return names_where([](Callers) { return true; });
}

std::vector<std::string> site_command_names() {
  return names_where([](Callers callers) { return callers == Callers::builtin_and_site; });
}

platform::CommandTable host_commands(Host& host) {
  platform::CommandTable table;
  for (const HostCommand& entry : host_command_list())
    table.emplace(std::string(entry.name), entry.make_handler(host));
  return table;
}

}  // namespace quellora::app
