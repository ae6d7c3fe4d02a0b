#include "platform/fake/fake_window.hpp"

namespace quellora::platform::fake {

FakeWindow::FakeWindow(WindowSpec spec, std::string first_url, std::shared_ptr<CallLog> log)
    : spec_(std::move(spec)),
      log_(std::move(log)),
      url_(std::move(first_url)),
      visible_(spec_.config.visible),
      focused_(spec_.config.visible && spec_.config.focus) {}

Result<void> FakeWindow::record(std::string_view operation, std::string_view detail) {
  std::string call = label() + "." + std::string(operation);
  if (!detail.empty()) call += " " + std::string(detail);
  if (auto error = faults_.check(operation)) {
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
  if (done) url_ = std::string(url);
  return done;
}

Result<void> FakeWindow::eval(std::string_view script) {
  auto done = record("eval", script);
  if (done) evaluated_.emplace_back(script);
  return done;
}

void FakeWindow::on_event(std::function<bool(WindowEvent)> handler) {
  on_event_ = std::move(handler);
}

NavigationDecision FakeWindow::request_navigation(std::string_view url, bool user_gesture) {
  if (!spec_.on_navigation) return NavigationDecision::allow;
  const NavigationDecision decision = spec_.on_navigation(url, user_gesture);
  if (decision == NavigationDecision::allow) url_ = std::string(url);
  return decision;
}

void FakeWindow::request_new_window(std::string_view url) {
  if (spec_.on_new_window) spec_.on_new_window(url);
}

bool FakeWindow::request_close() {
  const bool cancelled = on_event_ && on_event_({WindowEvent::Kind::close_requested});
  if (!cancelled) {
    closed_ = true;
    visible_ = false;
    log_->add(label() + ".closed");
  }
  return cancelled;
}

bool FakeWindow::press_key(Accelerator key) {
  return on_event_ && on_event_({WindowEvent::Kind::key_pressed, std::move(key)});
}

bool FakeWindow::request_download() {
  return on_event_ && on_event_({WindowEvent::Kind::download_requested});
}

}  // namespace quellora::platform::fake
