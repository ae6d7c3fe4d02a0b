#pragma once
// A top-level window with one web view. Every operation can fail; callers decide whether a
// failure matters (most of the host ignores them and goes on with the next step).

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "platform/app_config.hpp"
#include "platform/services.hpp"

namespace quellora::platform {

enum class NavigationDecision { allow, refuse };

// What a window reports; the core decides what follows. The handler's answer `true` stops what
// the event would otherwise do:
// - close_requested (the close button, Alt+F4, the taskbar's close): the window stays alive;
// - key_pressed (a key pressed in the window, before the page sees it): the page never sees it;
// - download_requested (an answer the engine would save to a file instead of showing, or a
//   download a page starts): nothing is saved.
struct WindowEvent {
  enum class Kind { close_requested, key_pressed, download_requested };
  Kind kind;
  Accelerator key{};  // key_pressed: the key and the modifiers held with it
};

// What a window is built from: its configuration entry plus what the host attaches.
struct WindowSpec {
  WindowConfig config;
  // Runs in the top-level document of every page, at document start, before the page's own
  // scripts; never inside frames.
  std::string init_script;
  // Called for every navigation of the window (top level and frames) with the canonical URL,
  // and whether a user gesture (a click, a key) started it.
  std::function<NavigationDecision(std::string_view url, bool user_gesture)> on_navigation;
  // Called when a page asks for a new window; the shell never opens one.
  std::function<void(std::string_view url)> on_new_window;
  // Called when the engine's page process has ended (a crash, a kill, memory running out); the
  // window keeps its last picture until it is sent somewhere.
  std::function<void()> on_page_crashed;
};

class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;
  virtual Result<void> show() = 0;
  virtual Result<void> minimize() = 0;
  virtual Result<void> unminimize() = 0;
  virtual Result<void> set_focus() = 0;
  virtual Result<void> hide() = 0;
  virtual Result<bool> is_visible() = 0;
  virtual Result<bool> is_focused() = 0;
  virtual Result<std::string> url() = 0;
  virtual Result<void> navigate(std::string_view url) = 0;
  // Evaluates a script in the top-level page; the result is not read.
  virtual Result<void> eval(std::string_view script) = 0;

  // The handler runs for every window event (see WindowEvent for what its answer stops).
  virtual void on_event(std::function<bool(WindowEvent)> handler) = 0;
};

using WindowPtr = std::shared_ptr<Window>;

}  // namespace quellora::platform
