#pragma once
// The seam between the Win32 desktop backend and the WebView2 engine. Everything COM and
// WebView2 lives under platform/win32/webview/ (owned by the engine side, branch win32-engine);
// the frame window, tray, hotkey and the application (the desktop side, branch win32-desktop)
// reach the engine only through this header. A view only reports: every decision stays in the
// toolkit-free rules (platform/, lib/). The engine side may change details; it says so here.
//
// Until the engine side fills this in, this is the agreed outline, not yet compiled anywhere.

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "platform/channel.hpp"
#include "platform/services.hpp"
#include "platform/window.hpp"

namespace quellora::platform::win32 {

// What a view reports.
struct WebViewHooks {
  // Top level, frames and every redirect hop, with the address as our URL parser serialises it.
  std::function<NavigationDecision(std::string_view url, bool user_gesture)> navigation;
  std::function<void(std::string_view url)> new_window;  // the view never opens one
  std::function<void()> page_crashed;                    // the render process is gone
  std::function<bool(const Accelerator&)> key;           // true: the page never sees it
  std::function<bool()> download;                        // true: refused
  // The built-in origin's assets and the host commands (platform/channel.hpp).
  std::function<ChannelAnswer(const ChannelRequest&, const BodyReader&)> channel;
};

// The loaded WebView2Loader.dll and the one environment of the process.
class WebEngine;

// Loads WebView2Loader.dll from the program's own folder only, then creates the environment
// with `user_data_folder`. No runtime: an Error whose text names the missing WebView2 runtime
// and where to get it. Waits for the engine's completion (pumping messages), so callers stay
// synchronous.
Result<std::shared_ptr<WebEngine>> start_web_engine(const std::filesystem::path& user_data_folder);

class WebView {
 public:
  static Result<std::unique_ptr<WebView>> create(WebEngine& engine, HWND parent,
                                                 std::string init_script, WebViewHooks hooks);
  virtual ~WebView() = default;
  virtual Result<void> navigate(std::string_view url) = 0;
  virtual Result<void> eval(std::string_view script) = 0;
  virtual Result<std::string> url() const = 0;
  virtual void set_bounds(const RECT& bounds) = 0;
  // False when the window is hidden or minimised: a hidden window draws nothing.
  virtual void set_visible(bool visible) = 0;
  virtual void focus() = 0;
};

}  // namespace quellora::platform::win32
