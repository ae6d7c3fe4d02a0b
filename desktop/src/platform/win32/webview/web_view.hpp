#pragma once
// The seam between the Win32 desktop backend and the WebView2 engine. Everything COM and
// WebView2 lives under platform/win32/webview/; the frame window, tray, hotkey and the
// application reach the engine only through this header. A view only reports: every decision
// stays in the toolkit-free rules (platform/, lib/).
//
// The built-in origin and the command channel are the same two schemes as on Linux
// (platform/origins.hpp), registered with the engine as custom schemes with a host, treated as
// secure; every request to them reaches `WebViewHooks::channel` (the engine's
// WebResourceRequested), the calls of window.__SHELL__.core.invoke as a POST with the Origin
// header the engine set, as on Linux.

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "platform/app_config.hpp"
#include "platform/channel.hpp"
#include "platform/services.hpp"
#include "platform/window.hpp"

namespace quellora::platform::win32 {

// What a view reports. Each hook runs on the UI thread, inside the engine's event. The window
// answers through its platform::WindowRules (navigation, new window and page crash through
// the rules' own answers, not the WindowSpec's bare callbacks), which decides what a missing or
// failing rule means; the view only keeps anything thrown from reaching the engine, and refuses a
// navigation or a download whose hook gave no answer.
struct WebViewHooks {
  // Top level, frames and every redirect hop, with the address as our URL parser serialises it.
  std::function<NavigationDecision(std::string_view url, bool user_gesture)> navigation;
  std::function<void(std::string_view url)> new_window;  // the view never opens one
  // The page process is gone, or the whole engine was (the view has then been made anew in a
  // fresh engine): either way the page is lost and must be sent somewhere.
  std::function<void()> page_crashed;
  std::function<bool(const Accelerator&)> key;  // true: the page never sees it
  std::function<bool()> download;               // true: refused
  // The built-in origin's assets and the host commands (platform/channel.hpp). The view leaves
  // `ChannelRequest::window_label` empty: the hook's owner knows which window it serves.
  std::function<ChannelAnswer(const ChannelRequest&, const BodyReader&)> channel;
};

// The loaded WebView2Loader.dll and the one environment of the process (web_engine.hpp). It
// must outlive every view made in it.
class WebEngine;

// Starts COM on this thread (apartment-threaded), loads WebView2Loader.dll from the program's
// own folder only, then creates the environment with `user_data_folder` (the caller's:
// %LOCALAPPDATA%\<identifier> in a per-user install, where the folder beside the program is not
// writable). No runtime: an Error whose text names the missing WebView2 runtime and where to
// get it. Waits for the engine's completion (running this thread's messages), so callers stay
// synchronous.
Result<std::shared_ptr<WebEngine>> start_web_engine(const std::filesystem::path& user_data_folder);

// What a machine without the engine's runtime is told.
inline constexpr std::string_view kNoRuntimeText =
    "the Microsoft Edge WebView2 Runtime is not installed; get it from "
    "https://developer.microsoft.com/microsoft-edge/webview2/ and start the program again";

class WebView {
 public:
  // A view filling `parent`'s client area once `set_bounds` says where. `scripts` (the
  // window's WindowRules::document_start_scripts) run in this order at document start in the
  // top document of every page, before the page's own scripts; never in frames.
  static Result<std::unique_ptr<WebView>> create(WebEngine& engine, HWND parent,
                                                 const std::vector<std::string_view>& scripts,
                                                 WebViewHooks hooks);
  virtual ~WebView() = default;
  virtual Result<void> navigate(std::string_view url) = 0;
  // Runs `script` in the top document; its result is not read.
  virtual Result<void> eval(std::string_view script) = 0;
  virtual Result<std::string> url() const = 0;
  virtual void set_bounds(const RECT& bounds) = 0;
  // False when the window is hidden or minimised: a hidden window draws nothing.
  virtual void set_visible(bool visible) = 0;
  virtual void focus() = 0;
  // The colour shown before a page paints (the window's background).
  virtual void set_background(const Rgba& colour) = 0;
};

}  // namespace quellora::platform::win32
