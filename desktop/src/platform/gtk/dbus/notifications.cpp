#include "platform/gtk/dbus/notifications.hpp"

#include <gio/gio.h>

#include <deque>
#include <memory>

#include "platform/gtk/app_icon.hpp"
#include "platform/gtk/gobject_ref.hpp"
#include "platform/gtk/guarded_callback.hpp"
#include "platform/gtk/host_application.hpp"

namespace quellora::platform::gtk {
namespace {

struct Note {
  std::string app_name;
  std::string icon;
  std::string title;
  std::string body;
  std::string app_id;
};

// The notification goes out as one D-Bus call whose answer nobody waits for: a slow or stuck
// notification server never holds up the UI thread. A missing bus or server shows nothing.
void call_notify(GDBusConnection* bus, const Note& note) {
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE_VARDICT);
  // The menu entry's name, so the server shows and groups the notification as the app's own.
  if (!note.app_id.empty())
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string(note.app_id.c_str()));
  g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         "org.freedesktop.Notifications", "Notify",
                         g_variant_new("(susss@asa{sv}i)", note.app_name.c_str(), 0u,
                                       note.icon.c_str(), note.title.c_str(), note.body.c_str(),
                                       g_variant_new_strv(nullptr, 0), &hints, -1),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

// The session bus, asked for once without blocking. Asking again for every notice would let
// the answers come back in any order (the connection is made on a worker thread), and the
// notices with them; what is shown while the bus is being found waits here, in order. Only
// the UI thread touches this.
struct SessionBus {
  GRef<GDBusConnection> bus;
  bool asking = false;
  std::deque<Note> waiting;
};

SessionBus& session_bus() {
  static SessionBus state;
  return state;
}

void on_bus(GObject*, GAsyncResult* result, gpointer) {
  guarded([&] {
    SessionBus& state = session_bus();
    state.asking = false;
    // No bus: nothing to tell, so the reason is not asked for; the next notice asks again.
    state.bus = GRef<GDBusConnection>::adopt(g_bus_get_finish(result, nullptr));
    std::deque<Note> waiting;
    waiting.swap(state.waiting);
    if (!state.bus) return;
    for (const Note& note : waiting) call_notify(state.bus.get(), note);
  });
}

void send(Note note) {
  SessionBus& state = session_bus();
  if (state.bus && !g_dbus_connection_is_closed(state.bus.get()))
    return call_notify(state.bus.get(), note);
  state.waiting.push_back(std::move(note));
  if (state.asking) return;
  state.asking = true;
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, nullptr);
}

}  // namespace

DesktopNotifications::DesktopNotifications(HostApplication& app, std::string app_name)
    : app_(app), app_name_(std::move(app_name)) {}

DesktopNotifications::~DesktopNotifications() = default;

Result<void> DesktopNotifications::show(std::string_view title, std::string_view body) {
  const std::string app_id = app_.identity().identifier;
  // The app's icon from the theme when it is installed.
  Note note{app_name_, theme_icon_name(app_id), std::string(title), std::string(body), app_id};
  if (app_.on_ui_thread()) {
    send(std::move(note));
    return {};
  }
  app_.post([note = std::move(note)]() mutable { send(std::move(note)); });
  return {};
}

}  // namespace quellora::platform::gtk
