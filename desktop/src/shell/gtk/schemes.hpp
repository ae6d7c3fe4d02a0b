#pragma once
// The two custom schemes of the web context: `quellora` serves the built-in assets at
// quellora://localhost, `ipc` carries page calls of host commands at ipc://localhost.

#include <webkit2/webkit2.h>

namespace quellora::shell::gtk {

class HostApplication;

inline constexpr const char* kAssetScheme = "quellora";
inline constexpr const char* kChannelScheme = "ipc";

// Registers both schemes on `context`, secure and CORS-enabled.
void register_schemes(WebKitWebContext* context, HostApplication& app);

}  // namespace quellora::shell::gtk
