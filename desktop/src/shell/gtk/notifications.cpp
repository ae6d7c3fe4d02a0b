#include "shell/gtk/notifications.hpp"

#include <libnotify/notify.h>

#include "shell/gtk/app_icon.hpp"
#include "shell/gtk/gobject_ref.hpp"
#include "shell/gtk/host_application.hpp"

namespace quellora::shell::gtk {
namespace {

Result<void> send(const std::string& title, const std::string& body, const std::string& app_id) {
  // The app's icon from the theme when it is installed, and its menu entry's name, so the
  // notification server shows and groups the notification as the app's own.
  const std::string icon = theme_icon_name(app_id);
  auto note = GRef<NotifyNotification>::adopt(notify_notification_new(
      title.c_str(), body.empty() ? nullptr : body.c_str(), icon.empty() ? nullptr : icon.c_str()));
  if (!note) return fail("cannot create the notification");
  if (!app_id.empty())
    notify_notification_set_hint(note.get(), "desktop-entry", g_variant_new_string(app_id.c_str()));
  GError* raw = nullptr;
  if (!notify_notification_show(note.get(), &raw)) {
    GErrorPtr error(raw);
    return fail(error ? error->message : "the notification service did not answer");
  }
  return {};
}

}  // namespace

DesktopNotifications::DesktopNotifications(HostApplication& app, std::string app_name) : app_(app) {
  initialised_ = notify_is_initted() || notify_init(app_name.c_str());
}

DesktopNotifications::~DesktopNotifications() {
  if (initialised_ && notify_is_initted()) notify_uninit();
}

Result<void> DesktopNotifications::show(std::string_view title, std::string_view body) {
  if (!initialised_) return fail("the notification service is not available");
  std::string title_text(title), body_text(body), app_id = app_.identity().identifier;
  if (app_.on_ui_thread()) return send(title_text, body_text, app_id);
  app_.post([title_text = std::move(title_text), body_text = std::move(body_text),
             app_id = std::move(app_id)] { (void)send(title_text, body_text, app_id); });
  return {};
}

}  // namespace quellora::shell::gtk
