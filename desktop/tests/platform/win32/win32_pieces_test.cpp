// The Win32 backend's own pieces against real Win32 (under Wine, drawn by its null display
// driver): the menu data as a popup menu, the text limits of the notification area, and the
// hotkey's press and release as the message window receives them, and the login entry read from
// the prefix's own registry.
#include <gtest/gtest.h>
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "platform/win32/hotkeys.hpp"
#include "platform/win32/message_window.hpp"
#include "platform/win32/notify_tray.hpp"
#include "platform/win32/popup_menu.hpp"
#include "platform/win32/run_key.hpp"

namespace quellora::platform::win32 {
namespace {

struct Shown {
  std::wstring text;
  bool grayed;
  bool separator;
};

std::vector<Shown> shown(HMENU menu) {
  std::vector<Shown> entries;
  for (int item = 0; item < ::GetMenuItemCount(menu); ++item) {
    const UINT state = ::GetMenuState(menu, static_cast<UINT>(item), MF_BYPOSITION);
    wchar_t text[256] = {};
    ::GetMenuStringW(menu, static_cast<UINT>(item), text, 256, MF_BYPOSITION);
    entries.push_back({text, (state & MF_GRAYED) != 0, (state & MF_SEPARATOR) != 0});
  }
  return entries;
}

TEST(PopupMenu, ShowsTheDataInOrderAndNamesTheEntryClicked) {
  const Menu menu = {
      MenuEntry::text_item("count", "\xF0\x9F\x9F\xA2 1 Active Sadhak in Dhyan", false),
      MenuEntry::text_item("start", "Tom & Jerry"),
      MenuEntry::separator_line(),
      MenuEntry::text_item("quit", "Quit Quellora"),
  };
  auto popup = build_popup_menu(menu);
  ASSERT_TRUE(popup) << popup.error().message;
  const auto entries = shown(popup->get());
  ASSERT_EQ(entries.size(), 4u);
  // The emoji outside the BMP survives as its surrogate pair; an ampersand is shown as itself.
  EXPECT_EQ(entries[0].text, L"\U0001F7E2 1 Active Sadhak in Dhyan");
  EXPECT_TRUE(entries[0].grayed);
  EXPECT_EQ(entries[1].text, L"Tom && Jerry");
  EXPECT_FALSE(entries[1].grayed);
  EXPECT_TRUE(entries[2].separator);

  // Command n + 1 is entry n; nothing chosen, the disabled line, a separator or a command past
  // the end name no entry.
  EXPECT_EQ(entry_of_command(menu, 2), "start");
  EXPECT_EQ(entry_of_command(menu, 4), "quit");
  for (UINT command : {0u, 1u, 3u, 5u}) EXPECT_EQ(entry_of_command(menu, command), std::nullopt);
}

// A key of the test's own below HKEY_CURRENT_USER, removed with its values when the test ends.
struct TestKey {
  const std::string path =
      "Software\\QuelloraTests\\Run-" + std::to_string(::GetCurrentProcessId());
  const std::wstring wide{path.begin(), path.end()};  // ASCII
  ~TestKey() { ::RegDeleteTreeW(HKEY_CURRENT_USER, wide.c_str()); }
  void set(const wchar_t* name, const wchar_t* command) const {
    const auto bytes = static_cast<DWORD>((std::wcslen(command) + 1) * sizeof(wchar_t));
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, wide.c_str(), name, REG_SZ, command, bytes),
              ERROR_SUCCESS);
  }
};

TEST(RunKeyEntry, OnWhenTheValueNamedByTheIdentifierIsPresent) {
  Identity identity;
  identity.identifier = "org.example.app";
  identity.package_name = "example";
  TestKey key;
  RunKeyEntry entry(identity, key.path);
  const auto enabled = [&] {
    const auto result = entry.enabled();
    EXPECT_TRUE(result) << result.error().message;
    return result.value_or(true);
  };
  EXPECT_FALSE(enabled());                  // no key at all
  key.set(L"example", L"C:\\example.exe");  // the package's name is not the entry's
  EXPECT_FALSE(enabled());
  key.set(L"org.example.app", L"\"C:\\Program Files\\example.exe\"");
  EXPECT_TRUE(enabled());

  // The real Run key of a fresh prefix holds no entry of ours, and reading it is no failure.
  const auto real = RunKeyEntry(identity).enabled();
  ASSERT_TRUE(real) << real.error().message;
  EXPECT_FALSE(*real);
}

TEST(NotifyTrayText, IsCutToItsBufferNeverInsideACharacter) {
  struct Case {
    std::string text;
    std::size_t capacity;
    std::wstring expected;
  } cases[] = {
      {"Quellora Vova-Radodev", 128, L"Quellora Vova-Radodev"},
      {"abcdef", 4, L"abc"},
      // "ab" then U+1F7E2 (two UTF-16 units): four units, room for three, the pair is dropped.
      {"ab\xF0\x9F\x9F\xA2", 4, L"ab"},
      {"ab\xF0\x9F\x9F\xA2", 5, L"ab\U0001F7E2"},
      {"", 2, L""},
  };
  for (const auto& c : cases) {
    std::vector<wchar_t> buffer(c.capacity, L'x');
    copy_truncated(buffer.data(), buffer.size(), c.text);
    EXPECT_EQ(std::wstring(buffer.data()), c.expected) << c.text;
  }
}

// A message window as the application's: its WM_HOTKEY and WM_TIMER go to the hotkeys.
class HotkeyWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = MessageWindow::create(
        MessageWindow::Kind::message_only, L"QuelloraHotkeyTest",
        [this](UINT message, WPARAM wparam, LPARAM) -> std::optional<LRESULT> {
          if (hotkeys_ && hotkeys_->handle(message, wparam)) return 0;
          return std::nullopt;
        });
    ASSERT_TRUE(made) << made.error().message;
    window_ = std::move(*made);
    hotkeys_ = std::make_unique<Win32Hotkeys>(window_->hwnd());
  }
  void TearDown() override { hotkeys_.reset(); }

  // Runs the thread's messages for `ms` milliseconds.
  static void run_messages(DWORD ms) {
    const DWORD until = ::GetTickCount() + ms;
    MSG message;
    while (static_cast<LONG>(until - ::GetTickCount()) > 0) {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    }
  }

  std::unique_ptr<MessageWindow> window_;
  std::unique_ptr<Win32Hotkeys> hotkeys_;
};

TEST_F(HotkeyWindow, APressIsReportedOnceAndItsReleaseWhenTheKeyIsUp) {
  std::vector<KeyState> heard;
  const Accelerator ctrl_shift_s{Accelerator::control | Accelerator::shift, Key::s};
  auto registered =
      hotkeys_->register_hotkey(ctrl_shift_s, [&](KeyState state) { heard.push_back(state); });
  ASSERT_TRUE(registered) << registered.error().message;
  // The system's WM_HOTKEY for the first hotkey, twice, as a held key's repeats would come
  // without MOD_NOREPEAT; the key itself is up here, so the release follows on the watch.
  for (int i = 0; i < 2; ++i) ::SendMessageW(window_->hwnd(), WM_HOTKEY, 0x5100, 0);
  EXPECT_EQ(heard, std::vector<KeyState>{KeyState::pressed});
  run_messages(200);
  EXPECT_EQ(heard, (std::vector<KeyState>{KeyState::pressed, KeyState::released}));
  // Idle: no further report, and the next press is news again.
  run_messages(100);
  EXPECT_EQ(heard.size(), 2u);
  ::SendMessageW(window_->hwnd(), WM_HOTKEY, 0x5100, 0);
  EXPECT_EQ(heard.back(), KeyState::pressed);
}

TEST_F(HotkeyWindow, AKeyWithoutAVirtualKeyIsRefused) {
  EXPECT_FALSE(hotkeys_->register_hotkey({Accelerator::control, Key::unknown}, [](KeyState) {}));
}

}  // namespace
}  // namespace quellora::platform::win32
