#pragma once
// The two custom schemes of the web context: `quellora` serves the built-in assets at
// quellora://localhost, `ipc` carries page calls of host commands at ipc://localhost.

#include <webkit2/webkit2.h>

#include "platform/origins.hpp"

namespace quellora::platform::gtk {

class HostApplication;

// Both views are of string literals, so .data() is a C string.
inline constexpr const char* kAssetScheme = kBuiltinScheme.data();
inline constexpr const char* kChannelScheme = kIpcScheme.data();

// Registers both schemes on `context`, secure and CORS-enabled.
void register_schemes(WebKitWebContext* context, HostApplication& app);

}  // namespace quellora::platform::gtk
