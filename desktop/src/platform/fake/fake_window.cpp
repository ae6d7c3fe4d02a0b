#include "platform/fake/fake_window.hpp"

namespace quellora::platform::fake {

FakeWindow::FakeWindow(WindowSpec spec, std::string start_address, std::shared_ptr<CallLog> log)
    : rules_(std::move(spec)),
      log_(std::move(log)),
      visible_(rules_.spec().config.visible),
      focused_(rules_.spec().config.visible && rules_.spec().config.focus) {
  // The start page passes the navigation rule like any other.
  if (rules_.navigation(start_address, false) == NavigationDecision::allow)
    url_ = std::move(start_address);
}

Result<void> FakeWindow::record(std::string_view operation, std::string_view detail) {
  std::string call = label() + "." + std::string(operation);
  if (!detail.empty()) call += " " + std::string(detail);
  std::optional<Error> error = faults_.check(operation);
  if (!error && closed_) error = Error{"the window is gone"};  // as a real window's
  if (error) {
    log_->add(call + " (failed)");
    return std::unexpected(*error);
  }
  log_->add(std::move(call));
  return {};
}

Result<void> FakeWindow::show() {
  auto done = record("show");
  if (done) visible_ = true;
  return done;
}

Result<void> FakeWindow::minimize() {
  auto done = record("minimize");
  if (done) minimized_ = true;
  return done;
}

Result<void> FakeWindow::unminimize() {
  auto done = record("unminimize");
  if (done) minimized_ = false;
  return done;
}

Result<void> FakeWindow::set_focus() {
  auto done = record("set_focus");
  if (done) focused_ = true;
  return done;
}

Result<void> FakeWindow::hide() {
  auto done = record("hide");
  if (done) visible_ = focused_ = false;
  return done;
}

Result<bool> FakeWindow::is_visible() {
  TRY(record("is_visible"));
  return visible_;
}

Result<bool> FakeWindow::is_focused() {
  TRY(record("is_focused"));
  return focused_;
}

Result<std::string> FakeWindow::url() {
  TRY(record("url"));
  return url_;
}

Result<void> FakeWindow::navigate(std::string_view url) {
  auto done = record("navigate", url);
  // The host's own navigations pass the rule too; a refused one leaves the page.
  if (done && rules_.navigation(url, false) == NavigationDecision::allow) url_ = std::string(url);
  return done;
}

Result<void> FakeWindow::eval(std::string_view script) {
  auto done = record("eval", script);
  if (done) evaluated_.emplace_back(script);
  return done;
}

void FakeWindow::on_event(std::function<bool(WindowEvent)> handler) {
  rules_.on_event(std::move(handler));
}

NavigationDecision FakeWindow::request_navigation(std::string_view url, bool user_gesture) {
  const NavigationDecision decision = rules_.navigation(url, user_gesture);
  if (decision == NavigationDecision::allow) url_ = std::string(url);
  return decision;
}

void FakeWindow::request_new_window(std::string_view url) { rules_.new_window_requested(url); }

bool FakeWindow::request_close() {
  const bool cancelled = rules_.close_cancelled();
  if (!cancelled) {
    closed_ = true;
    visible_ = false;
    log_->add(label() + ".closed");
  }
  return cancelled;
}

bool FakeWindow::press_key(Accelerator key) { return rules_.key_taken(key); }

bool FakeWindow::request_download() { return rules_.download_refused(); }

void FakeWindow::crash_page() { rules_.page_crashed(); }

}  // namespace quellora::platform::fake
