#pragma once
// The running program's side of `quellora --toggle`: a method on the session bus that runs the
// hotkey action, so a desktop without a global-shortcut service can bind the command instead.
//
// Every process asks for the well-known name (the application's identifier) and queues for it:
// the first one owns it and answers, the others wait in line and take over when it leaves. Two
// running processes never take the name from each other, and a plain second launch still
// starts a second process.

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "platform/gtk/gobject_ref.hpp"
#include "platform/toggle.hpp"

namespace quellora::platform::gtk {

// Where `quellora --toggle` finds the running program.
struct ToggleAddress {
  std::string bus_name;     // the identifier, e.g. "org.vmrk.quellora"
  std::string object_path;  // the identifier as a path, e.g. "/org/vmrk/quellora"
  std::string interface;    // the identifier's, e.g. "org.vmrk.quellora.Toggle"
  static constexpr const char* kMethod = "Toggle";
  static ToggleAddress for_identifier(const std::string& identifier);
};

class BusToggle {
 public:
  // `on_toggle` runs on the UI thread with the caller's activation token, if it sent one.
  using Handler = std::function<void(std::optional<std::string> activation_token)>;

  static Result<std::unique_ptr<BusToggle>> serve(GDBusConnection* bus, ToggleAddress address,
                                                  Handler on_toggle);
  ~BusToggle();
  BusToggle(const BusToggle&) = delete;
  BusToggle& operator=(const BusToggle&) = delete;

 private:
  BusToggle() = default;
  static void on_method(GDBusConnection*, const char*, const char*, const char*, const char*,
                        GVariant*, GDBusMethodInvocation*, gpointer);

  GRef<GDBusConnection> bus_;
  Handler on_toggle_;
  guint object_id_ = 0;
  guint owner_id_ = 0;
};

// The short-lived `quellora --toggle`: asks the program that owns the name to run the hotkey
// action. `no_program` when nobody owns it (the caller then starts the program); an error with
// a sentence for the user when the owner is not this program (told by the file the owning
// process runs, which the bus daemon names, not by anything the owner says) or does not answer.
Result<ToggleSent> send_toggle(const ToggleAddress& address);

}  // namespace quellora::platform::gtk
