#pragma once
// In-memory tray icon. Calls are recorded as "tray.<id>.<operation>", a label change as
// "tray.<id>.set_label <item id> <text>".

#include <memory>
#include <string>

#include "platform/fake/recorder.hpp"
#include "platform/tray.hpp"

namespace quellora::platform::fake {

class FakeTray : public Tray {
 public:
  FakeTray(std::string id, std::string tooltip, std::shared_ptr<CallLog> log)
      : id_(std::move(id)), tooltip_(std::move(tooltip)), log_(std::move(log)) {}
  const std::string& id() const override { return id_; }
  Result<void> set_menu(Menu menu) override;
  Result<void> set_label(std::string_view item_id, std::string_view text) override;
  Result<void> set_tooltip(std::string_view text) override;
  bool has_host() const override { return has_host_; }

  // A notification-area host comes (true) or goes (false).
  void set_host(bool present) { has_host_ = present; }
  // Test controls: "set_menu", "set_label", "set_tooltip".
  void fail(std::string operation, std::string message = "") {
    faults_.fail(std::move(operation), std::move(message));
  }
  // The menu shown, as the last set_menu gave it with the labels changed since.
  const Menu& menu() const { return menu_; }
  const std::string& tooltip() const { return tooltip_; }

 private:
  std::string id_;
  std::string tooltip_;
  std::shared_ptr<CallLog> log_;
  Faults faults_;
  Menu menu_;
  bool has_host_ = true;
};

}  // namespace quellora::platform::fake
