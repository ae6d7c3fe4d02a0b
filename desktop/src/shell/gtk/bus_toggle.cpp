#include "shell/gtk/bus_toggle.hpp"

#include <algorithm>
#include <cstdlib>

#include "shell/gtk/guarded_callback.hpp"

namespace quellora::shell::gtk {
namespace {

constexpr const char* kXml = R"xml(
<node>
  <interface name="org.vmrk.quellora.Toggle">
    <method name="Toggle"><arg name="platform_data" type="a{sv}" direction="in"/></method>
  </interface>
</node>)xml";

// A caller that hangs must not hang the keyboard shortcut that started it for long.
constexpr int kCallTimeoutMs = 5000;

GDBusInterfaceInfo* interface_info() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
  return node ? node->interfaces[0] : nullptr;
}

// The token a launcher or the desktop's shortcut handler gives the process it starts.
std::optional<std::string> activation_token_from_environment() {
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"})
    if (const char* value = std::getenv(name); value && *value) return std::string(value);
  return std::nullopt;
}

}  // namespace

ToggleAddress ToggleAddress::for_identifier(const std::string& identifier) {
  std::string path = "/" + identifier;
  std::replace(path.begin(), path.end(), '.', '/');
  std::replace(path.begin(), path.end(), '-', '_');
  return {identifier, path};
}

Result<std::unique_ptr<BusToggle>> BusToggle::serve(GDBusConnection* bus, ToggleAddress address,
                                                    Handler on_toggle) {
  if (!g_dbus_is_name(address.bus_name.c_str()) ||
      !g_variant_is_object_path(address.object_path.c_str()))
    return fail("the identifier is no bus name: " + address.bus_name);
  std::unique_ptr<BusToggle> toggle(new BusToggle());
  toggle->bus_ = GRef<GDBusConnection>::retain(bus);
  toggle->on_toggle_ = std::move(on_toggle);

  static const GDBusInterfaceVTable vtable{&BusToggle::on_method, nullptr, nullptr, {}};
  g_autoptr(GError) error = nullptr;
  toggle->object_id_ = g_dbus_connection_register_object(
      bus, address.object_path.c_str(), interface_info(), &vtable, toggle.get(), nullptr, &error);
  if (toggle->object_id_ == 0) return fail(error ? error->message : "cannot serve the toggle");
  // Queued, never replacing: the first process answers, the next takes over when it leaves.
  toggle->owner_id_ =
      g_bus_own_name_on_connection(bus, address.bus_name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                   nullptr, nullptr, nullptr, nullptr);
  return toggle;
}

BusToggle::~BusToggle() {
  if (owner_id_ != 0) g_bus_unown_name(owner_id_);
  if (object_id_ != 0) g_dbus_connection_unregister_object(bus_.get(), object_id_);
}

void BusToggle::on_method(GDBusConnection*, const char*, const char*, const char*,
                          const char* method, GVariant* parameters,
                          GDBusMethodInvocation* invocation, gpointer data) {
  guarded([&] {
    auto* self = static_cast<BusToggle*>(data);
    if (g_strcmp0(method, ToggleAddress::kMethod) != 0) {
      g_dbus_method_invocation_return_dbus_error(
          invocation, "org.freedesktop.DBus.Error.UnknownMethod", "no such method");
      return;
    }
    g_autoptr(GVariant) platform = g_variant_get_child_value(parameters, 0);
    std::optional<std::string> token;
    const char* text = nullptr;
    if (g_variant_lookup(platform, "activation-token", "&s", &text) && text && *text) token = text;
    // Answer first: the caller only waits for delivery, not for the window.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (self->on_toggle_) self->on_toggle_(std::move(token));
  });
}

Result<ToggleSent> send_toggle(const ToggleAddress& address) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  // No session bus: no running program can be reached, so this one starts.
  if (!bus) return ToggleSent::no_program;
  GVariantBuilder platform;
  g_variant_builder_init(&platform, G_VARIANT_TYPE_VARDICT);
  if (auto token = activation_token_from_environment())
    g_variant_builder_add(&platform, "{sv}", "activation-token",
                          g_variant_new_string(token->c_str()));
  g_autoptr(GVariant) answer = g_dbus_connection_call_sync(
      bus, address.bus_name.c_str(), address.object_path.c_str(), ToggleAddress::kInterface,
      ToggleAddress::kMethod, g_variant_new("(a{sv})", &platform), nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
  if (answer) return ToggleSent::delivered;

  g_autofree char* remote = g_dbus_error_get_remote_error(error);
  const std::string name = remote ? remote : "";
  const std::string detail = error->message;
  const bool timed_out = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
                         name == "org.freedesktop.DBus.Error.NoReply" ||
                         name == "org.freedesktop.DBus.Error.Timeout";
  if (name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
      name == "org.freedesktop.DBus.Error.NameHasNoOwner")
    return ToggleSent::no_program;
  if (timed_out)
    return fail("the program that owns " + address.bus_name +
                " on the session bus does not answer; it may be hung (" + detail + ")");
  if (name == "org.freedesktop.DBus.Error.UnknownMethod" ||
      name == "org.freedesktop.DBus.Error.UnknownObject" ||
      name == "org.freedesktop.DBus.Error.UnknownInterface" ||
      name == "org.freedesktop.DBus.Error.InvalidArgs")
    return fail(address.bus_name + " on the session bus belongs to another program (" + detail +
                ")");
  return fail("the running program refused the toggle (" + detail + ")");
}

}  // namespace quellora::shell::gtk
