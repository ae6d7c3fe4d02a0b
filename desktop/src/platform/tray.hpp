#pragma once
// The notification-area icon and its menu of text items and separators.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace quellora::platform {

// One menu entry. Text items carry an id (delivered to the menu-event listener when clicked);
// separators carry nothing. A text item's label can change later through its handle.
class MenuItem {
 public:
  virtual ~MenuItem() = default;
  virtual const std::string& id() const = 0;
  virtual Result<void> set_text(std::string_view text) = 0;
};

using MenuItemPtr = std::shared_ptr<MenuItem>;

struct MenuEntry {
  enum class Kind { text, separator };
  Kind kind = Kind::text;
  std::string id;
  std::string label;
  bool enabled = true;
};

class Menu {
 public:
  virtual ~Menu() = default;
  // The handles of the text entries, in menu order (separators have none).
  virtual const std::vector<MenuItemPtr>& items() const = 0;
  virtual MenuItemPtr item(std::string_view id) const = 0;
};

using MenuPtr = std::shared_ptr<Menu>;

class Tray {
 public:
  virtual ~Tray() = default;
  virtual const std::string& id() const = 0;
  virtual Result<void> set_menu(MenuPtr menu) = 0;
  virtual Result<void> set_tooltip(std::string_view text) = 0;
  // True while a notification-area host shows the icon. Without one (stock GNOME, or before
  // the panel has started) the icon is unseen and the window is the only way into the program.
  virtual bool has_host() const = 0;
};

using TrayPtr = std::shared_ptr<Tray>;

}  // namespace quellora::platform
