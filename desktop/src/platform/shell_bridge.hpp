#pragma once
// The page side of the command channel (shell_bridge.js), injected at document start into the
// top document of every page before anything else: window.__SHELL__.core.invoke(command,
// args) posts the arguments to <kIpcOrigin>/<command> and settles with the host's answer. The
// build embeds it with the channel's origin filled in from kIpcOrigin (platform/origins.hpp).

#include <string_view>

namespace quellora::platform {

std::string_view shell_bridge_js();

}  // namespace quellora::platform
