/*
 * Carries one request, the toggle, between two processes over the session bus. The serving end
 * exports an object, then queues for the well-known name, and hands each incoming call to its
 * handler on arrival. The sending end resolves the name to a connection, asks the bus daemon for
 * that connection's process, compares executables, and only then calls the method. ToggleAddress
 * supplies both ends with the same name, path and interface, so they meet without further
 * configuration. The sender blocks in each step, with a time limit on the calls it makes once
 * connected.
 */
#include "platform/gtk/dbus/bus_toggle.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/gtk/dbus/interfaces.hpp"
#include "platform/gtk/guarded_callback.hpp"
#include "platform/toggle.hpp"

namespace quellora::platform::gtk {
namespace {

// A caller that hangs must not hang the keyboard shortcut that started it for long.
constexpr int kCallTimeoutMs = 5000;

// The token a launcher or the desktop's shortcut handler gives the process it starts.
std::optional<std::string> activation_token_from_environment() {
  // The first variable that is set and not empty wins, so a Wayland token takes precedence over a
  // startup id. An empty value counts as unset.
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"})
    if (const char* value = std::getenv(name); value && *value) return std::string(value);
  return std::nullopt;
}

// The file a process runs, as the kernel names it (" (deleted)" once it has been replaced).
std::optional<std::string> executable_of(const std::string& proc_link) {
  // readlink writes no terminating null, so the string is built from the returned length. A target
  // longer than 4095 bytes would be cut to that size.
  std::array<char, 4096> target{};
  const ssize_t length = ::readlink(proc_link.c_str(), target.data(), target.size() - 1);
  if (length <= 0) return std::nullopt;
  return std::string(target.data(), static_cast<std::size_t>(length));
}

// Turns "/usr/bin/quellora (deleted)" into "/usr/bin/quellora", so a process started before an
// upgrade can still be matched by path with one started after it. A path without the mark comes
// back unchanged.
std::string without_deleted_mark(std::string path) {
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  return path;
}

// Whether the process `pid` runs this program (`platform::runs_this_program`), told by the
// files the kernel names for both processes.
Result<bool> runs_this_program(std::uint32_t pid, std::string& theirs) {
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  const auto other = executable_of(link);
  const auto own = executable_of("/proc/self/exe");
  if (!other || !own)
    return fail(std::string("cannot see which program it is: ") + std::strerror(errno));
  // Filled in before the comparison, so the caller can name the other program when the answer is
  // false. It stays untouched when either link cannot be read.
  theirs = without_deleted_mark(*other);
  struct stat a {};
  struct stat b {};
  // stat follows the /proc links to the files themselves, and device plus inode identify a file
  // whatever path led to it. If either stat fails this is simply false, and the two paths remain
  // for the decision.
  const bool same_file = ::stat(link.c_str(), &a) == 0 && ::stat("/proc/self/exe", &b) == 0 &&
                         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  return platform::runs_this_program(same_file, without_deleted_mark(*own), theirs);
}

// The unique name of the connection that owns `name`, or nothing when nobody owns it.
Result<std::optional<std::string>> name_owner(GDBusConnection* bus, const std::string& name) {
  // Three outcomes are kept apart: an owner, an empty optional when the bus says there is none,
  // and an error when the bus gave no usable answer. Only the second may be read as "not running".
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) owner = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
      g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE,
      kCallTimeoutMs, nullptr, &error);
  if (owner) {
    const char* unique = nullptr;
    // "&s" borrows the text from `owner`, so it is copied before that variant is released on
    // return.
    g_variant_get(owner, "(&s)", &unique);
    return std::optional<std::string>(unique);
  }
  // Null for an error that did not come from the bus, such as a local timeout; g_strcmp0 accepts
  // that and the case falls through to the failure below.
  g_autofree char* remote = g_dbus_error_get_remote_error(error);
  if (g_strcmp0(remote, "org.freedesktop.DBus.Error.NameHasNoOwner") == 0)
    return std::optional<std::string>();
  return fail(std::string("the session bus does not answer (") + error->message + ")");
}

// Asks the bus daemon rather than the connection itself, so the owner has no say in the answer.
// The process id leads runs_this_program to the right /proc entry.
Result<std::uint32_t> process_of(GDBusConnection* bus, const std::string& unique_name) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) pid = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "GetConnectionUnixProcessID", g_variant_new("(s)", unique_name.c_str()),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  if (!pid) return fail(std::string("cannot see which program it is: ") + error->message);
  guint32 value = 0;
  g_variant_get(pid, "(u)", &value);
  return value;
}

}  // namespace

// An object path allows only letters, digits and underscores between its slashes, so each dot
// starts a new level and each hyphen becomes an underscore: "org.a-b.c" gives "/org/a_b/c". The
// server and the sender must both derive their address here, or they would miss each other.
ToggleAddress ToggleAddress::for_identifier(const std::string& identifier) {
  std::string path = "/" + identifier;
  std::replace(path.begin(), path.end(), '.', '/');
  std::replace(path.begin(), path.end(), '-', '_');
  return {identifier, path, identifier + ".Toggle"};
}

Result<std::unique_ptr<BusToggle>> BusToggle::serve(GDBusConnection* bus, ToggleAddress address,
                                                    Handler on_toggle) {
  // GLib's registration and name calls expect well-formed names as a precondition, so a malformed
  // identifier is turned into an ordinary error first.
  if (!g_dbus_is_name(address.bus_name.c_str()) ||
      !g_variant_is_object_path(address.object_path.c_str()) ||
      !g_dbus_is_interface_name(address.interface.c_str()))
    return fail("the identifier is no bus name: " + address.bus_name);
  std::unique_ptr<BusToggle> toggle(new BusToggle());
  toggle->bus_ = GRef<GDBusConnection>::retain(bus);
  toggle->on_toggle_ = std::move(on_toggle);

  // The interface is named after the identifier too; the text leaves its name to us.
  std::string xml(toggle_xml());
  constexpr std::string_view kName = "@INTERFACE@";
  if (const auto at = xml.find(kName); at != std::string::npos)
    xml.replace(at, kName.size(), address.interface);
  // Built on the first call and kept for the life of the process, because the registered object
  // goes on referring to it.
  static GDBusInterfaceInfo* const info = interface_info(xml);
  static const GDBusInterfaceVTable vtable{&BusToggle::on_method, nullptr, nullptr, {}};
  g_autoptr(GError) error = nullptr;
  // GLib keeps the raw pointer as callback data. It stays valid when the unique_ptr is moved to
  // the caller, since the object itself does not move, and the destructor withdraws it. The object
  // is registered before the name is requested, so whoever finds the name also finds the method.
  toggle->object_id_ = g_dbus_connection_register_object(bus, address.object_path.c_str(), info,
                                                         &vtable, toggle.get(), nullptr, &error);
  if (toggle->object_id_ == 0) return fail(error ? error->message : "cannot serve the toggle");
  // Queued, never replacing: the first process answers, the next takes over when it leaves.
  toggle->owner_id_ =
      g_bus_own_name_on_connection(bus, address.bus_name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                   nullptr, nullptr, nullptr, nullptr);
  return toggle;
}

BusToggle::~BusToggle() {
  // The reverse of the order in serve: the name is given up first, then the object behind it. An
  // id of 0 marks a step that was never reached, as when registration failed.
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
    // The lookup also fails when the entry is not a string, so a missing, mistyped or empty token
    // all reach the handler as no token. The borrowed text is copied here.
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

  // Any program may own the name; only this program is asked to act. The call goes to the
  // connection that was checked, so the name cannot change hands in between.
  const auto owner = TRY(name_owner(bus, address.bus_name));
  if (!owner) return ToggleSent::no_program;
  std::string theirs;
  // The lambda gathers a failure of either step, finding the process or reading its executable,
  // into one result, so both get the same sentence below.
  const auto same = [&]() -> Result<bool> {
    return runs_this_program(TRY(process_of(bus, *owner)), theirs);
  }();
  if (!same)
    return fail("cannot tell which program owns " + address.bus_name + " on the session bus (" +
                same.error().message + ")");
  // An answer of false differs from the failure above: the owner was identified, and `theirs`
  // holds the path of what it runs.
  if (!*same)
    return fail(address.bus_name + " on the session bus belongs to another program (" + theirs +
                ")");

  GVariantBuilder platform;
  g_variant_builder_init(&platform, G_VARIANT_TYPE_VARDICT);
  if (auto token = activation_token_from_environment())
    g_variant_builder_add(&platform, "{sv}", "activation-token",
                          g_variant_new_string(token->c_str()));
  // Addressed to the unique name, with auto-start off, so the bus never launches a service to
  // answer. The reply carries nothing of interest; its arrival alone means delivered.
  g_autoptr(GVariant) answer = g_dbus_connection_call_sync(
      bus, owner->c_str(), address.object_path.c_str(), address.interface.c_str(),
      ToggleAddress::kMethod, g_variant_new("(a{sv})", &platform), nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
  if (answer) return ToggleSent::delivered;

  g_autofree char* remote = g_dbus_error_get_remote_error(error);
  const std::string name = remote ? remote : "";
  const std::string detail = error->message;
  const bool timed_out = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
                         name == "org.freedesktop.DBus.Error.NoReply" ||
                         name == "org.freedesktop.DBus.Error.Timeout";
  // The owner was there a moment ago but left before the call reached it, which counts the same as
  // finding no owner.
  if (name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
      name == "org.freedesktop.DBus.Error.NameHasNoOwner")
    return ToggleSent::no_program;
  if (timed_out)
    return fail("the program that owns " + address.bus_name +
                " on the session bus does not answer; it may be hung (" + detail + ")");
  // The owner runs this program's file but does not offer the expected object or method, so it is
  // reported like a stranger.
  if (name == "org.freedesktop.DBus.Error.UnknownMethod" ||
      name == "org.freedesktop.DBus.Error.UnknownObject" ||
      name == "org.freedesktop.DBus.Error.UnknownInterface" ||
      name == "org.freedesktop.DBus.Error.InvalidArgs")
    return fail(address.bus_name + " on the session bus belongs to another program (" + detail +
                ")");
  return fail("the running program refused the toggle (" + detail + ")");
}

}  // namespace quellora::platform::gtk
