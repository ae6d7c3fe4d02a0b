#pragma once
// A tray that only keeps its state, for an entry the desktop cannot show: no notification
// area to put the icon in (no session bus, no way to serve the item), so that startup and the
// menu wiring work the same either way. Every backend falls back to it through `shown_or_kept`.

#include <memory>
#include <string>

#include "platform/app_config.hpp"
#include "platform/tray.hpp"

namespace quellora::platform {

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

// The tray the backend could show, or, when it could not, one kept in memory under the entry's
// id (the reason why not is not shown: the program runs on without an icon).
TrayPtr shown_or_kept(Result<TrayPtr> shown, const TrayConfig& config);

// The icon's title: the entry's own, else the product's name.
std::string tray_title(const TrayConfig& config, const Identity& identity);

}  // namespace quellora::platform
