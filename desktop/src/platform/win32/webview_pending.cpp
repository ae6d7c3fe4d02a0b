// Until the WebView2 engine is built here (webview/), the program runs as it would on a machine
// without the runtime: the window cannot be made, and startup says so.
#include "platform/win32/webview/web_view.hpp"

namespace quellora::platform::win32 {

class WebEngine {};

Result<std::shared_ptr<WebEngine>> start_web_engine(const std::filesystem::path&) {
  return fail(
      "the Microsoft Edge WebView2 Runtime is not installed; get it from "
      "https://go.microsoft.com/fwlink/p/?LinkId=2124703 and start Quellora again");
}

Result<std::unique_ptr<WebView>> WebView::create(WebEngine&, HWND, std::string, WebViewHooks) {
  return fail("no web engine");
}

}  // namespace quellora::platform::win32
