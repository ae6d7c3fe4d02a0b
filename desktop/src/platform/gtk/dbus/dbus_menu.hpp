#pragma once
// A tray icon's menu over com.canonical.dbusmenu, served at /MenuBar once it is first shown:
// the host reads the layout and the items' properties and sends the user's clicks, which reach
// `on_click` with the clicked item's id, after the reply (a click may end the event loop).
// Items are numbered by position from 1; 0 is the root. Labels show "_" as itself, not as a
// mnemonic mark.

#include <gio/gio.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "platform/gtk/gobject_ref.hpp"
#include "platform/tray.hpp"

namespace quellora::platform::gtk {

using MenuClick = std::function<void(std::string_view item_id)>;

class DbusMenu {
 public:
  static constexpr const char* kPath = "/MenuBar";

  DbusMenu(GDBusConnection* bus, MenuClick on_click);
  ~DbusMenu();
  DbusMenu(const DbusMenu&) = delete;
  DbusMenu& operator=(const DbusMenu&) = delete;

  // Serves `menu` (exporting the object on first use) and tells the host the layout changed.
  Result<void> show(Menu menu);
  // Gives one item a new label and announces it.
  Result<void> set_label(std::string_view item_id, std::string_view text);

 private:
  using Method = void (DbusMenu::*)(GVariant* params, GDBusMethodInvocation* call);

  const MenuEntry* entry(int number) const;
  bool known(int number) const { return number == 0 || entry(number) != nullptr; }
  GVariant* properties(int number, const std::vector<std::string>& names) const;
  GVariant* layout(int number, int depth, const std::vector<std::string>& names) const;
  void deliver(int number, std::string_view kind);

  // One member per method of com.canonical.dbusmenu; each answers `call` exactly once.
  void get_layout(GVariant* params, GDBusMethodInvocation* call);
  void get_group_properties(GVariant* params, GDBusMethodInvocation* call);
  void get_property(GVariant* params, GDBusMethodInvocation* call);
  void event(GVariant* params, GDBusMethodInvocation* call);
  void event_group(GVariant* params, GDBusMethodInvocation* call);
  void about_to_show(GVariant* params, GDBusMethodInvocation* call);
  void about_to_show_group(GVariant* params, GDBusMethodInvocation* call);
  static const std::pair<std::string_view, Method> kMethods[];

  static void on_method(GDBusConnection*, const char*, const char*, const char*, const char*,
                        GVariant*, GDBusMethodInvocation*, gpointer);
  static GVariant* on_get_property(GDBusConnection*, const char*, const char*, const char*,
                                   const char*, GError**, gpointer);

  GRef<GDBusConnection> bus_;
  MenuClick on_click_;
  Menu entries_;  // item number = index + 1
  guint object_id_ = 0;
  guint32 revision_ = 0;
};

}  // namespace quellora::platform::gtk
