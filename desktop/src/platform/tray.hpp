#pragma once
// The notification-area icon and its menu. The menu is plain data the core builds and every
// backend renders as it must: text items, check items and separators, in order.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace quellora::platform {

// One menu entry. Text and check items carry an id (delivered to the menu-event listener when
// clicked) and a label; a check item also shows whether it is checked. Separators carry nothing.
struct MenuEntry {
  enum class Kind { text, check, separator };
  Kind kind = Kind::text;
  std::string id;
  std::string label;
  bool enabled = true;
  bool checked = false;

  static MenuEntry text_item(std::string id, std::string label, bool enabled = true) {
    return {Kind::text, std::move(id), std::move(label), enabled, false};
  }
  static MenuEntry check_item(std::string id, std::string label, bool checked,
                              bool enabled = true) {
    return {Kind::check, std::move(id), std::move(label), enabled, checked};
  }
  static MenuEntry separator_line() { return {Kind::separator, "", "", true, false}; }

  bool operator==(const MenuEntry&) const = default;
};

using Menu = std::vector<MenuEntry>;

// Gives the item `item_id` of `menu` its new label and returns the item's position; the one
// rule every tray follows for Tray::set_label.
Result<std::size_t> relabel(Menu& menu, std::string_view item_id, std::string_view text);

class Tray {
 public:
  virtual ~Tray() = default;
  virtual const std::string& id() const = 0;
  // Shows `menu` as the icon's menu, in place of any earlier one.
  virtual Result<void> set_menu(Menu menu) = 0;
  // Changes the label of the item `item_id` of the menu shown; fails when it has no such item.
  virtual Result<void> set_label(std::string_view item_id, std::string_view text) = 0;
  virtual Result<void> set_tooltip(std::string_view text) = 0;
  // True while a notification-area host shows the icon. Without one (stock GNOME, or before
  // the panel has started) the icon is unseen and the window is the only way into the program.
  virtual bool has_host() const = 0;
};

using TrayPtr = std::shared_ptr<Tray>;

}  // namespace quellora::platform
