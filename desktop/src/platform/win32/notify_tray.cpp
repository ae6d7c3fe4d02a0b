#include "platform/win32/notify_tray.hpp"

#include <windowsx.h>

#include <algorithm>

#include "platform/os/windows/wide_text.hpp"
#include "platform/win32/popup_menu.hpp"
#include "platform/win32/system_error.hpp"

namespace quellora::platform::win32 {
namespace {

constexpr UINT kIconMessage = WM_APP + 1;
constexpr UINT kIconId = 1;

}  // namespace

void copy_truncated(wchar_t* buffer, std::size_t capacity, std::string_view text) {
  const std::wstring wide = windows::wide_of(text);
  std::size_t length = std::min(wide.size(), capacity - 1);
  // A high surrogate without its low half would show as a broken character.
  if (length < wide.size() && length > 0 && wide[length - 1] >= 0xD800 &&
      wide[length - 1] <= 0xDBFF)
    --length;
  std::copy_n(wide.data(), length, buffer);
  buffer[length] = L'\0';
}

Result<std::shared_ptr<NotifyTray>> NotifyTray::create(const TrayConfig& config, HICON icon,
                                                       MenuClick on_click) {
  std::shared_ptr<NotifyTray> tray(new NotifyTray(config.id, std::move(on_click)));
  NotifyTray* self = tray.get();
  tray->window_ =
      TRY(MessageWindow::create(MessageWindow::Kind::hidden_top_level, L"QuelloraNotifyIcon",
                                [self](UINT message, WPARAM wparam, LPARAM lparam) {
                                  return self->handle(message, wparam, lparam);
                                }));
  tray->taskbar_created_ = ::RegisterWindowMessageW(L"TaskbarCreated");
  NOTIFYICONDATAW& data = tray->data_;
  data.cbSize = sizeof data;
  data.hWnd = tray->window_->hwnd();
  data.uID = kIconId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  data.uCallbackMessage = kIconMessage;
  data.hIcon = icon;
  copy_truncated(data.szTip, std::size(data.szTip), config.tooltip);
  // No notification area yet (the shell still starting) is no error: TaskbarCreated adds it.
  tray->add();
  return tray;
}

NotifyTray::~NotifyTray() {
  if (shown_) ::Shell_NotifyIconW(NIM_DELETE, &data_);
}

bool NotifyTray::add() {
  NOTIFYICONDATAW data = data_;
  data.uFlags &= ~NIF_INFO;
  shown_ = ::Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
  if (!shown_) return false;
  data.uVersion = NOTIFYICON_VERSION_4;
  version_4_ = ::Shell_NotifyIconW(NIM_SETVERSION, &data) != FALSE;
  return true;
}

Result<void> NotifyTray::set_menu(Menu menu) {
  menu_ = std::move(menu);
  return {};
}

Result<void> NotifyTray::set_label(std::string_view item_id, std::string_view text) {
  // The menu is made afresh from the data at every click, so the new label shows next time.
  TRY(relabel(menu_, item_id, text));
  return {};
}

Result<void> NotifyTray::set_tooltip(std::string_view text) {
  copy_truncated(data_.szTip, std::size(data_.szTip), text);
  if (!shown_) return {};
  NOTIFYICONDATAW data = data_;
  data.uFlags = NIF_TIP | NIF_SHOWTIP;
  if (!::Shell_NotifyIconW(NIM_MODIFY, &data))
    return std::unexpected(last_error("cannot change the tooltip"));
  return {};
}

Result<void> NotifyTray::show_balloon(std::string_view title, std::string_view body) {
  if (!shown_) return fail("no notification area shows the icon");
  NOTIFYICONDATAW data = data_;
  data.uFlags = NIF_INFO;
  data.dwInfoFlags = NIIF_INFO;
  copy_truncated(data.szInfoTitle, std::size(data.szInfoTitle), title);
  copy_truncated(data.szInfo, std::size(data.szInfo), body);
  if (!::Shell_NotifyIconW(NIM_MODIFY, &data))
    return std::unexpected(last_error("cannot show the notification"));
  return {};
}

std::optional<LRESULT> NotifyTray::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == taskbar_created_ && taskbar_created_ != 0) {
    add();
    return 0;
  }
  if (message != kIconMessage) return std::nullopt;
  // Version 4 names the event in the low word and gives the place in wparam; the older form
  // names a mouse message and leaves the place to the cursor.
  const UINT event = version_4_ ? LOWORD(lparam) : static_cast<UINT>(lparam);
  POINT at{};
  if (version_4_) {
    at = {GET_X_LPARAM(wparam), GET_Y_LPARAM(wparam)};
  } else {
    ::GetCursorPos(&at);
  }
  const bool opens =
      version_4_ ? (event == WM_CONTEXTMENU || event == NIN_SELECT || event == NIN_KEYSELECT)
                 : (event == WM_RBUTTONUP || event == WM_LBUTTONUP);
  if (opens) show_menu(at);
  return 0;
}

void NotifyTray::show_menu(POINT at) {
  if (menu_.empty() || menu_open_) return;
  auto popup = build_popup_menu(menu_);
  if (!popup) return;
  // Without the foreground the menu would not close when the user clicks elsewhere.
  ::SetForegroundWindow(window_->hwnd());
  menu_open_ = true;
  const UINT command = static_cast<UINT>(
      ::TrackPopupMenu(popup->get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0,
                       window_->hwnd(), nullptr));
  menu_open_ = false;
  ::PostMessageW(window_->hwnd(), WM_NULL, 0, 0);
  // The id is copied: the click's action may set a new menu.
  if (const auto id = entry_of_command(menu_, command)) {
    const std::string clicked = *id;
    if (on_click_) on_click_(clicked);
  }
}

}  // namespace quellora::platform::win32
