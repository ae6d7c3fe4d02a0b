#include "platform/win32/popup_menu.hpp"

#include "platform/os/windows/wide_text.hpp"
#include "platform/win32/system_error.hpp"

namespace quellora::platform::win32 {

std::wstring menu_text(std::string_view label) {
  std::wstring text;
  for (wchar_t c : windows::wide_of(label)) {
    if (c == L'&') text += L'&';
    text += c;
  }
  return text;
}

Result<MenuHandle> build_popup_menu(const Menu& menu) {
  MenuHandle popup(::CreatePopupMenu());
  if (!popup) return std::unexpected(last_error("cannot create the menu"));
  for (UINT index = 0; index < menu.size(); ++index) {
    const MenuEntry& entry = menu[index];
    BOOL added = FALSE;
    if (entry.kind == MenuEntry::Kind::separator) {
      added = ::AppendMenuW(popup.get(), MF_SEPARATOR, 0, nullptr);
    } else {
      UINT flags = MF_STRING;
      if (!entry.enabled) flags |= MF_GRAYED;
      if (entry.kind == MenuEntry::Kind::check && entry.checked) flags |= MF_CHECKED;
      const std::wstring text = menu_text(entry.label);
      added = ::AppendMenuW(popup.get(), flags, index + 1, text.c_str());
    }
    if (!added) return std::unexpected(last_error("cannot add a menu entry"));
  }
  return popup;
}

std::optional<std::string> entry_of_command(const Menu& menu, UINT command) {
  if (command == 0 || command > menu.size()) return std::nullopt;
  const MenuEntry& entry = menu[command - 1];
  if (entry.kind == MenuEntry::Kind::separator || !entry.enabled) return std::nullopt;
  return entry.id;
}

}  // namespace quellora::platform::win32
