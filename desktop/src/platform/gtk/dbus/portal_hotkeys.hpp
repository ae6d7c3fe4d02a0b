#pragma once
// Global hotkeys through the desktop's GlobalShortcuts portal (Wayland sessions): one portal
// session, every registered accelerator bound in it as a shortcut with that accelerator as the
// preferred trigger. The portal's Activated and Deactivated signals become key-down and key-up
// for the handler, on the UI thread; a held key is one press.
//
// All of it is asynchronous. A desktop without the portal leaves the hotkeys unregistered
// without a word (the `--toggle` command still reaches the program); a portal that refuses,
// fails or does not answer gets one line on standard error, and the program runs on.

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/gtk/dbus/portal_request.hpp"
#include "platform/gtk/gobject_ref.hpp"
#include "platform/held_key.hpp"
#include "platform/services.hpp"

namespace quellora::platform::gtk {

struct PortalTimeouts {
  int call_ms = 5000;    // a method call, and a portal answer that needs no user
  int user_ms = 120000;  // the answer to binding, for which the desktop may ask the user
};

class PortalHotkeys final : public Hotkeys {
 public:
  // `description` names the program's shortcuts in the desktop's settings; `on_token` gets the
  // activation token an activation carries (it lets the window take the focus); `errors`
  // receives the one-line reports.
  PortalHotkeys(GDBusConnection* bus, std::string description,
                std::function<void(std::string)> on_token, std::ostream& errors,
                PortalTimeouts timeouts = {});
  ~PortalHotkeys() override;
  PortalHotkeys(const PortalHotkeys&) = delete;
  PortalHotkeys& operator=(const PortalHotkeys&) = delete;

  // Succeeds at once; the portal's answer arrives later.
  Result<void> register_hotkey(const Accelerator& accelerator,
                               std::function<void(KeyState)> handler) override;

  // "CTRL+SHIFT+s": a trigger in the notation the portal uses for preferred triggers.
  static std::string trigger_text(const Accelerator& accelerator);

 private:
  struct Binding {
    std::string id;
    std::string trigger;
    std::function<void(KeyState)> handler;
    HeldKey held;
  };
  enum class Stage { idle, creating, binding, bound, failed };

  void create_session();
  void bind_shortcuts();
  void on_session(guint32 code, GVariant* results);
  void on_bound(guint32 code, GVariant* results);
  void report(const std::string& text);
  // Calls a portal method that answers through a Request object; `then` gets its Response.
  void request(const char* method, GVariant* parameters, const std::string& token, int answer_ms,
               void (PortalHotkeys::*then)(guint32, GVariant*));
  void watch_activations();
  static void on_shortcut_signal(GDBusConnection*, const char*, const char*, const char*,
                                 const char*, GVariant*, gpointer);

  GRef<GDBusConnection> bus_;
  std::string description_;
  std::function<void(std::string)> on_token_;
  std::ostream& errors_;
  PortalTimeouts timeouts_;
  std::vector<Binding> bindings_;
  Stage stage_ = Stage::idle;
  std::string session_;
  guint activated_id_ = 0;
  guint deactivated_id_ = 0;
  unsigned next_token_ = 0;
  // The portal request in flight (or the last one); its destruction cancels the wait.
  std::shared_ptr<PortalRequest> pending_;
};

}  // namespace quellora::platform::gtk
