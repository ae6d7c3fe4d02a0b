#include "platform/fake/fake_tray.hpp"

#include <algorithm>

namespace quellora::platform::fake {

Result<void> FakeMenuItem::set_text(std::string_view text) {
  const std::string call = "menu." + entry_.id + ".set_text " + std::string(text);
  if (auto error = faults_.check("set_text")) {
    log_->add(call + " (failed)");
    return std::unexpected(*error);
  }
  log_->add(call);
  entry_.label = std::string(text);
  return {};
}

FakeMenu::FakeMenu(const std::vector<MenuEntry>& entries, std::shared_ptr<CallLog> log)
    : entries_(entries) {
  for (const MenuEntry& entry : entries)
    if (entry.kind == MenuEntry::Kind::text)
      items_.push_back(std::make_shared<FakeMenuItem>(entry, log));
}

MenuItemPtr FakeMenu::item(std::string_view id) const {
  auto it = std::ranges::find_if(items_, [&](const MenuItemPtr& i) { return i->id() == id; });
  return it == items_.end() ? nullptr : *it;
}

Result<void> FakeTray::set_menu(MenuPtr menu) {
  const std::string call = "tray." + id_ + ".set_menu";
  if (auto error = faults_.check("set_menu")) {
    log_->add(call + " (failed)");
    return std::unexpected(*error);
  }
  log_->add(call);
  menu_ = std::move(menu);
  return {};
}

Result<void> FakeTray::set_tooltip(std::string_view text) {
  const std::string call = "tray." + id_ + ".set_tooltip " + std::string(text);
  if (auto error = faults_.check("set_tooltip")) {
    log_->add(call + " (failed)");
    return std::unexpected(*error);
  }
  log_->add(call);
  tooltip_ = std::string(text);
  return {};
}

}  // namespace quellora::platform::fake
