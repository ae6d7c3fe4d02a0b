#pragma once
// The notification-area icon: Shell_NotifyIconW (version 4) with its tooltip, the core's menu
// shown with TrackPopupMenu on a left or right click, balloons for notifications, and the icon
// added again when the shell's taskbar restarts (its TaskbarCreated broadcast).

#include <windows.h>
// The shell's declarations need the types of windows.h first.
#include <shellapi.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/app_config.hpp"
#include "platform/tray.hpp"
#include "platform/win32/handles.hpp"
#include "platform/win32/message_window.hpp"

namespace quellora::platform::win32 {

class NotifyTray final : public Tray {
 public:
  using MenuClick = std::function<void(std::string_view item_id)>;

  // The icon is shown at once; `icon` stays the caller's and outlives the tray.
  static Result<std::shared_ptr<NotifyTray>> create(const TrayConfig& config, HICON icon,
                                                    MenuClick on_click);
  ~NotifyTray() override;

  const std::string& id() const override { return id_; }
  Result<void> set_menu(Menu menu) override;
  Result<void> set_label(std::string_view item_id, std::string_view text) override;
  Result<void> set_tooltip(std::string_view text) override;
  bool has_host() const override { return shown_; }

  // A balloon from the icon: the system's form of a notification here.
  Result<void> show_balloon(std::string_view title, std::string_view body);

  HWND hwnd() const { return window_->hwnd(); }

 private:
  NotifyTray(std::string id, MenuClick on_click)
      : id_(std::move(id)), on_click_(std::move(on_click)) {}
  std::optional<LRESULT> handle(UINT message, WPARAM, LPARAM);
  // Adds the icon (at start, and again for a new taskbar).
  bool add();
  void show_menu(POINT at);

  std::string id_;
  MenuClick on_click_;
  Menu menu_;
  NOTIFYICONDATAW data_{};
  bool shown_ = false;
  bool version_4_ = false;
  bool menu_open_ = false;
  UINT taskbar_created_ = 0;
  std::unique_ptr<MessageWindow> window_;
};

// `text` cut to fit a buffer of `capacity` UTF-16 units with its terminator, never inside a
// character.
void copy_truncated(wchar_t* buffer, std::size_t capacity, std::string_view text);

}  // namespace quellora::platform::win32
