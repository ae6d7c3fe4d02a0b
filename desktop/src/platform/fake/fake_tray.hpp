#pragma once
// In-memory tray icon and menus. Calls are recorded as "tray.<id>.<operation>" and
// "menu.<item id>.set_text <text>".

#include <memory>
#include <string>
#include <vector>

#include "platform/fake/recorder.hpp"
#include "platform/tray.hpp"

namespace quellora::platform::fake {

class FakeMenuItem : public MenuItem {
 public:
  FakeMenuItem(MenuEntry entry, std::shared_ptr<CallLog> log)
      : entry_(std::move(entry)), log_(std::move(log)) {}
  const std::string& id() const override { return entry_.id; }
  Result<void> set_text(std::string_view text) override;

  void fail(std::string operation, std::string message = "") {
    faults_.fail(std::move(operation), std::move(message));
  }
  const std::string& text() const { return entry_.label; }
  bool enabled() const { return entry_.enabled; }

 private:
  MenuEntry entry_;
  std::shared_ptr<CallLog> log_;
  Faults faults_;
};

class FakeMenu : public Menu {
 public:
  FakeMenu(const std::vector<MenuEntry>& entries, std::shared_ptr<CallLog> log);
  const std::vector<MenuItemPtr>& items() const override { return items_; }
  MenuItemPtr item(std::string_view id) const override;

  const std::vector<MenuEntry>& entries() const { return entries_; }
  std::shared_ptr<FakeMenuItem> fake_item(std::string_view id) const {
    return std::static_pointer_cast<FakeMenuItem>(item(id));
  }

 private:
  std::vector<MenuEntry> entries_;
  std::vector<MenuItemPtr> items_;
};

class FakeTray : public Tray {
 public:
  FakeTray(std::string id, std::string tooltip, std::shared_ptr<CallLog> log)
      : id_(std::move(id)), tooltip_(std::move(tooltip)), log_(std::move(log)) {}
  const std::string& id() const override { return id_; }
  Result<void> set_menu(MenuPtr menu) override;
  Result<void> set_tooltip(std::string_view text) override;
  bool has_host() const override { return has_host_; }

  // A notification-area host comes (true) or goes (false).
  void set_host(bool present) { has_host_ = present; }
  void fail(std::string operation, std::string message = "") {
    faults_.fail(std::move(operation), std::move(message));
  }
  std::shared_ptr<FakeMenu> menu() const { return std::static_pointer_cast<FakeMenu>(menu_); }
  const std::string& tooltip() const { return tooltip_; }

 private:
  std::string id_;
  std::string tooltip_;
  std::shared_ptr<CallLog> log_;
  Faults faults_;
  MenuPtr menu_;
  bool has_host_ = true;
};

}  // namespace quellora::platform::fake
