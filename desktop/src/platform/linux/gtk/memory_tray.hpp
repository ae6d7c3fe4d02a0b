/*
 * Menu entries become in-memory items, and the setters store what they are given and report
 * success, with nothing sent to a desktop or bus.
 */
#pragma once
// A tray that only keeps its state: used when no notification-area implementation is built
// in, so that startup and the menu wiring still work.

#include <string>
#include <vector>

#include "platform/tray.hpp"

namespace quellora::platform::gtk {

class MemoryMenuItem final : public MenuItem {
 public:
  MemoryMenuItem(std::string id, std::string text) : id_(std::move(id)), text_(std::move(text)) {}
  const std::string& id() const override { return id_; }
  Result<void> set_text(std::string_view text) override {
    text_ = text;
    return {};
  }

 private:
  std::string id_;
  std::string text_;
};

class MemoryMenu final : public Menu {
 public:
  explicit MemoryMenu(const std::vector<MenuEntry>& entries) {
    // Entries of other kinds are skipped, so positions can shift: text, separator, text gives two
    // items, and the third entry is items()[1].
    for (const auto& entry : entries)
      if (entry.kind == MenuEntry::Kind::text)
        items_.push_back(std::make_shared<MemoryMenuItem>(entry.id, entry.label));
  }
  const std::vector<MenuItemPtr>& items() const override { return items_; }
  MenuItemPtr item(std::string_view id) const override {
    // A linear search in entry order: with duplicate ids the first one wins. The caller shares the
    // stored item, so a set_text on it also shows through items().
    for (const auto& item : items_)
      if (item->id() == id) return item;
    return nullptr;
  }

 private:
  std::vector<MenuItemPtr> items_;
};

class MemoryTray final : public Tray {
 public:
  explicit MemoryTray(std::string id) : id_(std::move(id)) {}
  const std::string& id() const override { return id_; }
  Result<void> set_menu(MenuPtr menu) override {
    // Replaces any menu set earlier.
    menu_ = std::move(menu);
    return {};
  }
  Result<void> set_tooltip(std::string_view text) override {
    tooltip_ = text;
    return {};
  }
  // Constantly false, since no icon is ever shown, even after set_menu has succeeded.
  bool has_host() const override { return false; }

 private:
  std::string id_;
  MenuPtr menu_;
  std::string tooltip_;
};

}  // namespace quellora::platform::gtk
