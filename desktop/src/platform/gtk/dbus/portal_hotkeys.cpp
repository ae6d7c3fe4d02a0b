/*
 * Walks one portal session through its stages: the first registered hotkey creates the session,
 * the session's answer binds the shortcuts, and the answer to that marks them bound. Each step is
 * a PortalRequest whose callback starts the next one, so no call here blocks. A failure at any
 * step sets the stage to failed, after which new registrations send nothing. Key signals take a
 * separate path: they are matched by session and shortcut id and passed to the binding's handler.
 * Callbacks hold a plain `this`, so the destructor has to end them all.
 */
#include "platform/gtk/dbus/portal_hotkeys.hpp"

#include <gdk/gdk.h>

#include <string>

#include "platform/gtk/guarded_callback.hpp"
#include "platform/gtk/key_values.hpp"

namespace quellora::platform::gtk {
namespace {

constexpr const char* kShortcuts = "org.freedesktop.portal.GlobalShortcuts";
// Added by `report` to the end of each text, hence the leading semicolon.
constexpr const char* kAdvice =
    "; the hotkey still works through `quellora --toggle`, bound in "
    "the desktop's keyboard settings";

}  // namespace

// Sends nothing on the bus; that waits for the first hotkey. `errors` is kept by reference and has
// to outlive this object.
PortalHotkeys::PortalHotkeys(GDBusConnection* bus, std::string description,
                             std::function<void(std::string)> on_token, std::ostream& errors,
                             PortalTimeouts timeouts)
    : bus_(GRef<GDBusConnection>::retain(bus)),
      description_(std::move(description)),
      on_token_(std::move(on_token)),
      errors_(errors),
      timeouts_(timeouts) {}

// The pending request goes first, as its callbacks point to this object, and then the signal
// subscriptions, for the same reason. An id of 0 means never subscribed, and an empty session
// means there is none to close. Close is sent without waiting for a reply, and without starting a
// portal that is no longer running.
PortalHotkeys::~PortalHotkeys() {
  pending_.reset();
  if (activated_id_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), activated_id_);
  if (deactivated_id_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), deactivated_id_);
  if (!session_.empty())
    g_dbus_connection_call(bus_.get(), kPortal, session_.c_str(), "org.freedesktop.portal.Session",
                           "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr,
                           nullptr, nullptr);
}

// Modifiers come out in this fixed order however the accelerator was put together: super and alt
// give the prefix "ALT+LOGO+".
std::string PortalHotkeys::trigger_text(const Accelerator& accelerator) {
  std::string text;
  if (accelerator.modifiers & Accelerator::control) text += "CTRL+";
  if (accelerator.modifiers & Accelerator::alt) text += "ALT+";
  if (accelerator.modifiers & Accelerator::shift) text += "SHIFT+";
  if (accelerator.modifiers & Accelerator::super) text += "LOGO+";
  // Keys by their keysym names, in which a letter key is its lower-case letter.
  if (const char* name = gdk_keyval_name(keyval_of(accelerator.key))) text += name;
  return text;
}

Result<void> PortalHotkeys::register_hotkey(const Accelerator& accelerator,
                                            std::function<void(KeyState)> handler) {
  // Ids count up from "hotkey-1" and stay unique because bindings are only ever added.
  bindings_.push_back({"hotkey-" + std::to_string(bindings_.size() + 1),
                       trigger_text(accelerator),
                       std::move(handler),
                       {}});
  // While the session is still being created the new binding just waits in the list, which
  // `on_session` binds as a whole.
  if (stage_ == Stage::idle)
    create_session();
  else if (stage_ == Stage::bound)
    bind_shortcuts();
  return {};
}

void PortalHotkeys::report(const std::string& text) {
  errors_ << description_ << ": " << text << kAdvice << '\n' << std::flush;
}

void PortalHotkeys::request(const char* method, GVariant* parameters, const std::string& token,
                            int answer_ms, void (PortalHotkeys::*then)(guint32, GVariant*)) {
  // Assigning drops the previous request. That may happen inside its own answer callback, as when
  // `on_session` goes on to bind; PortalRequest keeps itself alive until that callback returns.
  pending_ = PortalRequest::start(
      bus_.get(), {kShortcuts, method, timeouts_.call_ms, answer_ms}, token, parameters,
      [this, then](guint32 code, GVariant* results) { (this->*then)(code, results); },
      [this, what = std::string(method)](const PortalFailure& failure) {
        // Set for an absent portal too, so that later registrations do not try it again.
        stage_ = Stage::failed;
        switch (failure.kind) {
          case PortalFailure::Kind::absent:
            break;  // nothing to report: this desktop has no such portal
          case PortalFailure::Kind::no_answer:
            report("the desktop's global shortcuts portal did not answer " + what);
            break;
          case PortalFailure::Kind::refused:
            report("the desktop's global shortcuts portal refused " + what + " (" + failure.detail +
                   ")");
            break;
        }
      });
}

void PortalHotkeys::create_session() {
  stage_ = Stage::creating;
  // Subscribed before the session exists; signals are ignored as long as `session_` is empty.
  watch_activations();
  // The counter gives each request its own object path: the session is asked for with "hotkeys1"
  // and the first binding with "hotkeys2".
  const std::string token = "hotkeys" + std::to_string(++next_token_);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "session_handle_token",
                        g_variant_new_string(token.c_str()));
  request("CreateSession", g_variant_new("(a{sv})", &options), token, timeouts_.call_ms,
          &PortalHotkeys::on_session);
}

void PortalHotkeys::on_session(guint32 code, GVariant* results) {
  const char* handle = nullptr;
  // The handle is checked as an object path because it is later packed as type "o", which accepts
  // nothing else. An answer of 0 without a usable handle counts as a refusal too.
  if (code != 0 || !g_variant_lookup(results, "session_handle", "&s", &handle) || !handle ||
      !g_variant_is_object_path(handle)) {
    stage_ = Stage::failed;
    report("the desktop's global shortcuts portal refused a session (answer " +
           std::to_string(code) + ")");
    return;
  }
  // Copied, as `handle` points into `results`.
  session_ = handle;
  bind_shortcuts();
}

void PortalHotkeys::bind_shortcuts() {
  stage_ = Stage::binding;
  const std::string token = "hotkeys" + std::to_string(++next_token_);
  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  // Sends the whole list each time, not just the newest binding.
  for (const Binding& binding : bindings_) {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&properties, "{sv}", "description",
                          g_variant_new_string(description_.c_str()));
    g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                          g_variant_new_string(binding.trigger.c_str()));
    // The id comes back in Activated and Deactivated, where it finds the binding again. Adding the
    // properties also uses up their builder, so each round starts a new one.
    g_variant_builder_add(&shortcuts, "(sa{sv})", binding.id.c_str(), &properties);
  }
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  request("BindShortcuts",
          g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &shortcuts, "", &options), token,
          timeouts_.user_ms, &PortalHotkeys::on_bound);
}

void PortalHotkeys::on_bound(guint32 code, GVariant*) {
  // Answer 1 means the user cancelled, so it gets its own text; an answer of 2 is reported as
  // "(answer 2)". The results are not read, so a trigger the desktop chose differently goes
  // unnoticed here.
  if (code != 0) {
    stage_ = Stage::failed;
    report(code == 1 ? "the hotkey was not allowed on this desktop"
                     : "the desktop's global shortcuts portal refused the hotkey (answer " +
                           std::to_string(code) + ")");
    return;
  }
  stage_ = Stage::bound;
}

void PortalHotkeys::watch_activations() {
  if (activated_id_ != 0) return;
  // Both signals share one callback, which tells them apart by name.
  activated_id_ = g_dbus_connection_signal_subscribe(
      bus_.get(), kPortal, kShortcuts, "Activated", kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      &PortalHotkeys::on_shortcut_signal, this, nullptr);
  deactivated_id_ = g_dbus_connection_signal_subscribe(
      bus_.get(), kPortal, kShortcuts, "Deactivated", kPortalPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, &PortalHotkeys::on_shortcut_signal, this, nullptr);
}

void PortalHotkeys::on_shortcut_signal(GDBusConnection*, const char*, const char*, const char*,
                                       const char* signal, GVariant* parameters, gpointer data) {
  guarded([&] {
    auto* self = static_cast<PortalHotkeys*>(data);
    // Checked before unpacking, since `g_variant_get` requires the format to match the value's
    // type.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
    const char* session = nullptr;
    const char* id = nullptr;
    guint64 timestamp = 0;
    g_autoptr(GVariant) options = nullptr;
    g_variant_get(parameters, "(&o&st@a{sv})", &session, &id, &timestamp, &options);
    // The subscription covers the portal's whole object, so signals for another session have to be
    // dropped here.
    if (self->session_.empty() || self->session_ != session) return;
    const bool pressed = g_strcmp0(signal, "Activated") == 0;
    for (Binding& binding : self->bindings_) {
      if (binding.id != id) continue;
      // A held key may be announced again before its release.
      if (!binding.held.changes(pressed ? KeyState::pressed : KeyState::released)) return;
      // The token is passed on before the handler runs, so that it is in place if the handler
      // shows the window. It is read on a press only, and an empty one is skipped.
      const char* token = nullptr;
      if (pressed && self->on_token_ &&
          g_variant_lookup(options, "activation_token", "&s", &token) && token && *token)
        self->on_token_(token);
      if (binding.handler) binding.handler(pressed ? KeyState::pressed : KeyState::released);
      return;
    }
  });
}

}  // namespace quellora::platform::gtk
