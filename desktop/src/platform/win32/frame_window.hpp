#pragma once
// One top-level Win32 frame holding one web view, built from a WindowSpec. The frame reports
// its events (close, keys, downloads) to the core and does what the answer says; the view
// reaches the engine through the seam (webview/web_view.hpp).

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/win32/handles.hpp"
#include "platform/window.hpp"
#include "platform/window_rules.hpp"

namespace quellora::platform::win32 {

class HostApplication;
class WebEngine;
class WebView;

class FrameWindow final : public Window, public std::enable_shared_from_this<FrameWindow> {
 public:
  static Result<std::shared_ptr<FrameWindow>> create(HostApplication& app, WebEngine& engine,
                                                     WindowSpec spec);
  ~FrameWindow() override;
  FrameWindow(const FrameWindow&) = delete;
  FrameWindow& operator=(const FrameWindow&) = delete;

  HWND hwnd() const { return window_.get(); }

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

 private:
  FrameWindow(HostApplication& app, WindowSpec spec);
  Result<void> create_frame();
  Result<void> create_view(WebEngine& engine);
  Result<void> alive() const;
  void fit_view();
  void show_view(bool visible);
  LRESULT handle(UINT message, WPARAM, LPARAM);
  static LRESULT CALLBACK procedure(HWND, UINT, WPARAM, LPARAM);

  const WindowConfig& config() const { return rules_.spec().config; }

  HostApplication& app_;
  WindowRules rules_;
  BrushHandle background_;
  WindowHandle window_;
  std::unique_ptr<WebView> view_;  // goes before the frame it sits in
  bool destroyed_ = false;
};

}  // namespace quellora::platform::win32
