#pragma once
// The host command table: every command a page may call, by its exact name, with who may call
// it. The permissions (config.cpp) are derived from this one list.

#include <string>
#include <string_view>
#include <vector>

#include "platform/builder.hpp"

namespace quellora::app {

// Which pages may call a command. The built-in pages may call every command.
enum class Callers { builtin_only, builtin_and_site };

struct HostCommand {
  std::string_view name;
  platform::CommandHandler handler;
  Callers callers;
};

// Every host command of this build, in the order of the permission table (`test_echo` only in
// test builds).
const std::vector<HostCommand>& host_command_list();

// The names the site's pages may call; the built-in pages may call all of them and more.
std::vector<std::string> site_command_names();
std::vector<std::string> builtin_command_names();

platform::CommandTable host_commands();

}  // namespace quellora::app
