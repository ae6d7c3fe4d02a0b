#pragma once
// The host command table: every command a page may call, by its exact name. The permissions
// (config.cpp) decide which page reaches which entry.

#include "shell/builder.hpp"

namespace quellora::app {

shell::CommandTable host_commands();

}  // namespace quellora::app
