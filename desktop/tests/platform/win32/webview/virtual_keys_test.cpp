// Our key codes as Win32 virtual keys and back: every code has its own key, and a key event's
// virtual key reads back as the code it was made from.

#include "platform/win32/virtual_keys.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace quellora::platform::win32 {
namespace {

TEST(VirtualKeys, EveryKeyCodeHasAVirtualKeyOfItsOwnThatReadsBackAsIt) {
  std::set<std::uint16_t> seen;
  for (auto code = std::to_underlying(Key::unknown) + 1; code <= std::to_underlying(kLastKey);
       ++code) {
    const auto key = static_cast<Key>(code);
    const std::uint16_t virtual_key = virtual_key_of(key);
    EXPECT_NE(virtual_key, 0) << key_name(key);
    EXPECT_TRUE(seen.insert(virtual_key).second) << key_name(key);
    EXPECT_EQ(key_of_virtual_key(virtual_key), key) << key_name(key);
  }
}

TEST(VirtualKeys, KeysAreNamedByWhereTheySit) {
  const std::pair<unsigned, Key> rows[] = {
      {'S', Key::s},
      {'0', Key::digit0},
      {VK_F1, Key::f1},
      {VK_F24, Key::f24},
      {VK_PRIOR, Key::page_up},
      {VK_OEM_PLUS, Key::equal},
      {VK_ADD, Key::plus},
      {VK_ESCAPE, Key::escape},
      {VK_SHIFT, Key::unknown},
      {VK_NUMPAD1, Key::unknown},
      {0, Key::unknown},
  };
  for (const auto& [virtual_key, key] : rows)
    EXPECT_EQ(key_of_virtual_key(virtual_key), key) << virtual_key;
  EXPECT_EQ(virtual_key_of(Key::unknown), 0);
}

}  // namespace
}  // namespace quellora::platform::win32
