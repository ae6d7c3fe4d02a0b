#pragma once
// A tray that only keeps its state: used when there is no session bus to show an icon on, so
// that startup and the menu wiring still work.

#include <string>

#include "platform/tray.hpp"

namespace quellora::platform::gtk {

class MemoryTray final : public Tray {
 public:
  explicit MemoryTray(std::string id) : id_(std::move(id)) {}
  const std::string& id() const override { return id_; }
  Result<void> set_menu(Menu menu) override {
    menu_ = std::move(menu);
    return {};
  }
  Result<void> set_label(std::string_view item_id, std::string_view text) override {
    TRY(relabel(menu_, item_id, text));
    return {};
  }
  Result<void> set_tooltip(std::string_view text) override {
    tooltip_ = text;
    return {};
  }
  bool has_host() const override { return false; }

 private:
  std::string id_;
  Menu menu_;
  std::string tooltip_;
};

}  // namespace quellora::platform::gtk
