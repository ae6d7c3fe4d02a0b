#pragma once
// An in-memory window: keeps visibility, focus, minimised state and address, records each
// operation as "<label>.<operation>", and lets a test play the engine's part (navigation and
// new-window requests, close requests, keys, downloads, page crashes). Its answers to them are
// those of every backend's window (platform/window_rules.hpp).

#include <functional>
#include <memory>
#include <string>

#include "platform/fake/recorder.hpp"
#include "platform/window.hpp"
#include "platform/window_rules.hpp"

namespace quellora::platform::fake {

class FakeWindow : public Window {
 public:
  FakeWindow(WindowSpec spec, std::string start_address, std::shared_ptr<CallLog> log);

  const std::string& label() const override { return rules_.label(); }
  Result<void> show() override;
  Result<void> minimize() override;
  Result<void> unminimize() override;
  Result<void> set_focus() override;
  Result<void> hide() override;
  Result<bool> is_visible() override;
  Result<bool> is_focused() override;
  Result<std::string> url() override;
  Result<void> navigate(std::string_view url) override;
  Result<void> eval(std::string_view script) override;
  void on_event(std::function<bool(WindowEvent)> handler) override;

  // Test controls.
  void fail(std::string operation, std::string message = "") {
    faults_.fail(std::move(operation), std::move(message));
  }
  void heal(std::string_view operation) { faults_.heal(operation); }
  const WindowSpec& spec() const { return rules_.spec(); }
  // The scripts its pages would run first, in order.
  std::vector<std::string_view> document_start_scripts() const {
    return rules_.document_start_scripts();
  }
  void set_url(std::string url) { url_ = std::move(url); }
  void set_visible(bool visible) { visible_ = visible; }
  void set_focused(bool focused) { focused_ = focused; }
  void set_minimized(bool minimized) { minimized_ = minimized; }
  bool visible() const { return visible_; }
  bool focused() const { return focused_; }
  bool minimized() const { return minimized_; }
  bool closed() const { return closed_; }
  const std::string& current_url() const { return url_; }
  const std::vector<std::string>& evaluated() const { return evaluated_; }

  // The engine's side: asks the window's navigation rule, as the engine does before loading.
  NavigationDecision request_navigation(std::string_view url, bool user_gesture = true);
  void request_new_window(std::string_view url);
  // A close request (close button, Alt+F4); returns true when the close was cancelled.
  bool request_close();
  // A key pressed in the window; returns true when the page would not have seen it.
  bool press_key(Accelerator key);
  // The page asks for a download; returns true when it was refused.
  bool request_download();
  // The engine's page process ends.
  void crash_page();

 private:
  Result<void> record(std::string_view operation, std::string_view detail = {});

  WindowRules rules_;
  std::shared_ptr<CallLog> log_;
  Faults faults_;
  std::string url_;
  bool visible_;
  bool focused_;
  bool minimized_ = false;
  bool closed_ = false;
  std::vector<std::string> evaluated_;
};

}  // namespace quellora::platform::fake
