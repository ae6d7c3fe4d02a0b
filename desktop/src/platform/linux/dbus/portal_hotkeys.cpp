#include "platform/linux/dbus/portal_hotkeys.hpp"

#include <array>
#include <cctype>
#include <string_view>

#include "platform/linux/gtk/guarded_callback.hpp"

namespace quellora::platform::gtk {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcuts = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
constexpr const char* kAdvice =
    "; the hotkey still works through `quellora --toggle`, bound in "
    "the desktop's keyboard settings";

// Errors that mean "this desktop has no such portal": nothing to report.
bool portal_absent(const std::string& remote) {
  static constexpr std::array<std::string_view, 5> kAbsent = {
      "org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
      "org.freedesktop.DBus.Error.UnknownMethod", "org.freedesktop.DBus.Error.UnknownInterface",
      "org.freedesktop.DBus.Error.UnknownObject"};
  for (auto name : kAbsent)
    if (remote == name) return true;
  return false;
}

// ":1.42" -> "1_42", as the portal names its request objects.
std::string sender_part(GDBusConnection* bus) {
  std::string name =
      g_dbus_connection_get_unique_name(bus) ? g_dbus_connection_get_unique_name(bus) : "";
  if (!name.empty() && name[0] == ':') name.erase(0, 1);
  for (char& c : name)
    if (c == '.') c = '_';
  return name;
}

}  // namespace

// One portal request in flight: the wait for its Response signal and the timer that gives up.
class PortalHotkeys::Pending {
 public:
  using Then = void (PortalHotkeys::*)(guint32, GVariant*);
  Pending(PortalHotkeys& owner, std::string what, Then then, int answer_ms)
      : owner_(owner), what_(std::move(what)), then_(then), answer_ms_(answer_ms) {}
  ~Pending() {
    listen_to({});
    if (timer_ != 0) g_source_remove(timer_);
    g_cancellable_cancel(cancellable_.get());
  }
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;

  GCancellable* cancellable() const { return cancellable_.get(); }
  const std::string& what() const { return what_; }

  void listen_to(const std::string& path) {
    if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(owner_.bus_.get(), subscription_);
    subscription_ = 0;
    if (path.empty()) return;
    subscription_ = g_dbus_connection_signal_subscribe(
        owner_.bus_.get(), kPortal, kRequest, "Response", path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &Pending::on_response, this, nullptr);
  }
  // The method answered with its request object: wait for the Response there.
  void answered(const std::string& handle, const std::string& expected) {
    if (handle != expected) listen_to(handle);
    timer_ = g_timeout_add(static_cast<guint>(answer_ms_), &Pending::on_timeout, this);
  }

 private:
  static void on_response(GDBusConnection*, const char*, const char*, const char*, const char*,
                          GVariant* parameters, gpointer data) {
    guarded([&] {
      auto* self = static_cast<Pending*>(data);
      if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
      guint32 code = 0;
      g_autoptr(GVariant) results = nullptr;
      g_variant_get(parameters, "(u@a{sv})", &code, &results);
      PortalHotkeys& owner = self->owner_;
      const Then then = self->then_;
      // Ends this object: nothing of it may be touched after the next line.
      auto keep = std::move(owner.pending_);
      (owner.*then)(code, results);
    });
  }
  static gboolean on_timeout(gpointer data) {
    guarded([&] {
      auto* self = static_cast<Pending*>(data);
      self->timer_ = 0;
      PortalHotkeys& owner = self->owner_;
      owner.stage_ = Stage::failed;
      owner.report("the desktop's global shortcuts portal did not answer " + self->what_);
      owner.pending_.reset();
    });
    return G_SOURCE_REMOVE;
  }

  PortalHotkeys& owner_;
  std::string what_;
  Then then_;
  int answer_ms_;
  GRef<GCancellable> cancellable_ = GRef<GCancellable>::adopt(g_cancellable_new());
  guint subscription_ = 0;
  guint timer_ = 0;
};

PortalHotkeys::PortalHotkeys(GDBusConnection* bus, std::string description,
                             std::function<void(std::string)> on_token, std::ostream& errors,
                             PortalTimeouts timeouts)
    : bus_(GRef<GDBusConnection>::retain(bus)),
      description_(std::move(description)),
      on_token_(std::move(on_token)),
      errors_(errors),
      timeouts_(timeouts) {}

PortalHotkeys::~PortalHotkeys() {
  pending_.reset();
  if (activated_id_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), activated_id_);
  if (deactivated_id_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), deactivated_id_);
  if (!session_.empty())
    g_dbus_connection_call(bus_.get(), kPortal, session_.c_str(), "org.freedesktop.portal.Session",
                           "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr,
                           nullptr, nullptr);
}

std::string PortalHotkeys::trigger_text(const Accelerator& accelerator) {
  std::string text;
  if (accelerator.modifiers & Accelerator::control) text += "CTRL+";
  if (accelerator.modifiers & Accelerator::alt) text += "ALT+";
  if (accelerator.modifiers & Accelerator::shift) text += "SHIFT+";
  if (accelerator.modifiers & Accelerator::super) text += "LOGO+";
  // Keys by their keysym names, in which a letter key is its lower-case letter.
  if (accelerator.key.size() == 1)
    text += static_cast<char>(std::tolower(static_cast<unsigned char>(accelerator.key[0])));
  else
    text += accelerator.key;
  return text;
}

Result<void> PortalHotkeys::register_hotkey(const Accelerator& accelerator,
                                            std::function<void(KeyState)> handler) {
  bindings_.push_back({"hotkey-" + std::to_string(bindings_.size() + 1), trigger_text(accelerator),
                       std::move(handler), false});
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
  const std::string expected =
      std::string(kPortalPath) + "/request/" + sender_part(bus_.get()) + "/" + token;
  pending_ = std::make_shared<Pending>(*this, method, then, answer_ms);
  // Listening before calling: the answer may come before the call returns.
  pending_->listen_to(expected);

  struct Call {
    std::weak_ptr<Pending> pending;
    PortalHotkeys* owner;
    std::string expected;
  };
  g_dbus_connection_call(
      bus_.get(), kPortal, kPortalPath, kShortcuts, method, parameters, G_VARIANT_TYPE("(o)"),
      G_DBUS_CALL_FLAGS_NONE, timeouts_.call_ms, pending_->cancellable(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        g_autoptr(GError) error = nullptr;
        g_autoptr(GVariant) reply =
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        guarded([&] {
          auto pending = call->pending.lock();
          if (!pending) return;  // given up or ended meanwhile
          PortalHotkeys& owner = *call->owner;
          if (reply) {
            const char* handle = nullptr;
            g_variant_get(reply, "(&o)", &handle);
            pending->answered(handle, call->expected);
            return;
          }
          g_autofree char* remote = g_dbus_error_get_remote_error(error);
          const std::string name = remote ? remote : "";
          const bool timed_out = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
                                 name == "org.freedesktop.DBus.Error.NoReply";
          if (error) g_dbus_error_strip_remote_error(error);
          const std::string detail = error ? error->message : "no answer";
          const std::string what = pending->what();
          owner.stage_ = Stage::failed;
          owner.pending_.reset();
          if (timed_out)
            owner.report("the desktop's global shortcuts portal did not answer " + what);
          else if (!portal_absent(name))
            owner.report("the desktop's global shortcuts portal refused " + what + " (" + detail +
                         ")");
        });
      },
      new Call{pending_, this, expected});
}

void PortalHotkeys::create_session() {
  stage_ = Stage::creating;
  watch_activations();
  const std::string token = "quellora" + std::to_string(++next_token_);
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
  if (code != 0 || !g_variant_lookup(results, "session_handle", "&s", &handle) || !handle ||
      !g_variant_is_object_path(handle)) {
    stage_ = Stage::failed;
    report("the desktop's global shortcuts portal refused a session (answer " +
           std::to_string(code) + ")");
    return;
  }
  session_ = handle;
  bind_shortcuts();
}

void PortalHotkeys::bind_shortcuts() {
  stage_ = Stage::binding;
  const std::string token = "quellora" + std::to_string(++next_token_);
  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  for (const Binding& binding : bindings_) {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&properties, "{sv}", "description",
                          g_variant_new_string(description_.c_str()));
    g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                          g_variant_new_string(binding.trigger.c_str()));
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
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
    const char* session = nullptr;
    const char* id = nullptr;
    guint64 timestamp = 0;
    g_autoptr(GVariant) options = nullptr;
    g_variant_get(parameters, "(&o&st@a{sv})", &session, &id, &timestamp, &options);
    if (self->session_.empty() || self->session_ != session) return;
    const bool pressed = g_strcmp0(signal, "Activated") == 0;
    for (Binding& binding : self->bindings_) {
      if (binding.id != id) continue;
      // A held key may be announced again before its release: one press, one action.
      if (pressed == binding.down) return;
      binding.down = pressed;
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
