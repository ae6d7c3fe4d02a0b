// The backend contract over the Win32 backend: its frames, views, tray and message loop, with
// the recording engine standing in for the WebView2 runtime (which cannot run under Wine). The
// user's close is a WM_CLOSE to the frame; the page's navigations, windows, downloads, calls,
// keys and crash are the engine's events, raised through the recording engine.

#include <windows.h>

#include <WebView2.h>

#include <chrono>
#include <memory>
#include <string>

#include "contract/backend_contract.hpp"
#include "platform/channel.hpp"
#include "platform/origins.hpp"
#include "platform/os/windows/wide_text.hpp"
#include "platform/win32/frame_window.hpp"
#include "platform/win32/virtual_keys.hpp"
#include "platform/win32/win32_backend.hpp"
#include "recording_engine_client.hpp"
#include "url/url.hpp"

namespace quellora::testing {
namespace {

using platform::windows::wide_of;

// The body of a response the recording engine reports: after the status line, the header
// lines (each ending in "\r\n" but the last) and one "\n".
std::string body_of(const std::string& response) {
  std::size_t at = response.find('\n');
  while (at != std::string::npos) {
    const std::size_t next = response.find('\n', at + 1);
    if (next == std::string::npos) return {};
    if (response[next - 1] != '\r') return response.substr(next + 1);
    at = next;
  }
  return {};
}

class Win32Driver final : public BackendDriver {
 public:
  base::Result<std::unique_ptr<platform::Runtime>> build(
      platform::AppDefinition definition) override {
    engine_.set_runtime(true);
    return backend_.build(std::move(definition));
  }

  bool wait_until(const std::function<bool()>& done) override {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      run_pending_messages();
    }
    return true;
  }

  bool page_loaded(platform::Window&) override {
    return engine_.pending_navigations() == 0 && engine_.source() != "about:blank";
  }

  void user_closes(platform::Window& window) override {
    ::PostMessageW(frame(window).hwnd(), WM_CLOSE, 0, 0);
  }

  // A key pressed in the page: the engine reports it with the modifiers held then.
  void user_presses(platform::Window&, platform::Accelerator key) override {
    BYTE keys[256]{};
    if (key.modifiers & platform::Accelerator::control) keys[VK_CONTROL] = 0x80;
    if (key.modifiers & platform::Accelerator::shift) keys[VK_SHIFT] = 0x80;
    if (key.modifiers & platform::Accelerator::alt) keys[VK_MENU] = 0x80;
    ::SetKeyboardState(keys);
    const int handled =
        engine_.key(COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, platform::win32::virtual_key_of(key.key));
    BYTE none[256]{};
    ::SetKeyboardState(none);
    // A key the view leaves unhandled goes on to the page.
    if (handled != 0) return;
    if (!keys_seen_.empty()) keys_seen_ += ' ';
    keys_seen_ += (key.modifiers & platform::Accelerator::control) ? "Control+q" : "q";
  }
  std::string keys_the_page_saw(platform::Window&) override { return keys_seen_; }

  void page_crashes(platform::Window&) override {
    engine_.process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
  }
  void page_navigates(platform::Window&, std::string_view url) override {
    engine_.navigation(wide_of(url), true, false, false);
  }
  void page_opens_window(platform::Window&, std::string_view url) override {
    engine_.new_window(wide_of(url), true);
  }
  void page_downloads(platform::Window&, std::string_view url) override {
    engine_.download(wide_of(url));
  }

  // The page's fetch to the channel, with the Origin the engine sets: that of the page shown.
  void page_calls(platform::Window&, std::string command, std::string args_json,
                  std::function<void(std::string)> settled) override {
    const auto page = url::parse(engine_.source());
    const std::string origin = page ? page->protocol() + "//" + page->host() : "null";
    const int status = engine_.resource(L"POST", wide_of(platform::channel_address(command)),
                                        L"Origin: " + wide_of(origin) + L"\r\n", args_json);
    settled((status == 200 ? "ok " : "error ") + body_of(engine_.response()));
  }

 private:
  static platform::win32::FrameWindow& frame(platform::Window& window) {
    return dynamic_cast<platform::win32::FrameWindow&>(window);
  }

  RecordingEngineClient engine_;
  platform::win32::Win32Backend backend_;
  std::string keys_seen_;
};

INSTANTIATE_TEST_SUITE_P(Win32, BackendContract, ::testing::Values(DriverFactory([] {
                           return std::unique_ptr<BackendDriver>(new Win32Driver);
                         })),
                         backend_name);

}  // namespace
}  // namespace quellora::testing
