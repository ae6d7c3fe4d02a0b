#pragma once
// One top-level GtkWindow holding one WebKitWebView, built from a WindowSpec.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/gtk/gobject_ref.hpp"
#include "platform/window.hpp"
#include "platform/window_rules.hpp"

namespace quellora::platform::gtk {

class HostApplication;

class WebWindow final : public Window {
 public:
  static Result<std::shared_ptr<WebWindow>> create(HostApplication& app, WindowSpec spec);
  ~WebWindow() override;
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  WebKitWebView* view() const { return view_.get(); }
  // True once the toplevel is gone (a close that nothing cancelled).
  bool closed() const { return destroyed_; }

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
  explicit WebWindow(WindowSpec spec) : rules_(std::move(spec)) {}
  // Builds in four steps once the start address is known: the widgets, their configuration
  // and icons, the signals, then the start page.
  Result<void> build(HostApplication& app);
  Result<void> create_widgets();
  void configure();
  void set_icons();
  void connect_signals();
  void start(const std::string& address);
  Result<void> alive() const;

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                   gpointer);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                        gpointer);
  static void on_download_started(WebKitWebContext*, WebKitDownload*, gpointer);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer);
  static gboolean on_key_press(GtkWidget*, GdkEventKey*, gpointer);
  static void on_destroy(GtkWidget*, gpointer);

  WindowRules rules_;
  HostApplication* app_ = nullptr;  // outlives every window
  GRef<GtkWindow> window_;
  GRef<WebKitWebView> view_;
  bool destroyed_ = false;
};

}  // namespace quellora::platform::gtk
