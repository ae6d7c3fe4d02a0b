#pragma once
// The host command table: every command a page may call, by its exact name, with who may call
// it. The permissions (config.cpp) are derived from this one list.

#include <string>
#include <string_view>
#include <vector>

#include "platform/builder.hpp"

namespace quellora::app {

class Host;

// Which pages may call a command. The built-in pages may call every command.
enum class Callers { builtin_only, builtin_and_site };

struct HostCommand {
  std::string_view name;
  // Makes the handler, holding the part of the host state the command works on.
  platform::CommandHandler (*make_handler)(Host& host);
  Callers callers;
};

// Every host command of this build, in the order of the permission table (`test_echo` only in
// test builds).
const std::vector<HostCommand>& host_command_list();

// The names the site's pages may call; the built-in pages may call all of them and more.
std::vector<std::string> site_command_names();
std::vector<std::string> builtin_command_names();

// Every host command's handler, working on `host`'s state.
platform::CommandTable host_commands(Host& host);

}  // namespace quellora::app
