#pragma once
// The options the environment is created with (the SDK's own options class needs WRL, which
// mingw-w64 lacks): our two schemes, each with a host and treated as secure. The built-in
// scheme takes requests from its own pages only; the command channel takes them from every
// origin, so that the permission gate, not the engine, decides every call.

#include <WebView2.h>
#include "platform/win32/webview/com_ptr.hpp"

namespace quellora::platform::win32 {

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options();

}  // namespace quellora::platform::win32
