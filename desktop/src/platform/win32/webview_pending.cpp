// Where the WebView2 SDK was not restored (a build machine without dotnet), the program runs
// as it would on a machine without the runtime: the window cannot be made, and startup says so.
#include "platform/win32/webview/web_view.hpp"

namespace quellora::platform::win32 {

class WebEngine {};

Result<std::shared_ptr<WebEngine>> start_web_engine(const std::filesystem::path&) {
  return fail(std::string(kNoRuntimeText));
}

Result<std::unique_ptr<WebView>> WebView::create(WebEngine&, HWND,
                                                 const std::vector<std::string_view>&,
                                                 WebViewHooks) {
  return fail("no web engine");
}

}  // namespace quellora::platform::win32
