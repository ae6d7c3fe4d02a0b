#include "platform/win32/virtual_keys.hpp"

#include <windows.h>

#include <array>
#include <utility>

#include "platform/services.hpp"

namespace quellora::platform::win32 {
namespace {

// The named keys (the letters, the digits and F1–F24 run in order on both sides). The keys of
// punctuation are those of the US layout, where Windows names them; `plus` has a key of its
// own only on the number pad, `equal` is the key that types "=" and, shifted, "+".
constexpr std::array<std::pair<Key, std::uint16_t>, 29> kNamedKeys{{
    {Key::space, VK_SPACE},
    {Key::tab, VK_TAB},
    {Key::enter, VK_RETURN},
    {Key::escape, VK_ESCAPE},
    {Key::backspace, VK_BACK},
    {Key::del, VK_DELETE},
    {Key::insert, VK_INSERT},
    {Key::home, VK_HOME},
    {Key::end, VK_END},
    {Key::page_up, VK_PRIOR},
    {Key::page_down, VK_NEXT},
    {Key::up, VK_UP},
    {Key::down, VK_DOWN},
    {Key::left, VK_LEFT},
    {Key::right, VK_RIGHT},
    {Key::plus, VK_ADD},
    {Key::minus, VK_OEM_MINUS},
    {Key::equal, VK_OEM_PLUS},
    {Key::comma, VK_OEM_COMMA},
    {Key::period, VK_OEM_PERIOD},
    {Key::slash, VK_OEM_2},
    {Key::backslash, VK_OEM_5},
    {Key::semicolon, VK_OEM_1},
    {Key::quote, VK_OEM_7},
    {Key::backquote, VK_OEM_3},
    {Key::bracket_left, VK_OEM_4},
    {Key::bracket_right, VK_OEM_6},
    {Key::print_screen, VK_SNAPSHOT},
    {Key::num_lock, VK_NUMLOCK},
}};

}  // namespace

std::uint16_t virtual_key_of(Key key) {
  if (const auto letter = letter_of(key)) return static_cast<std::uint16_t>('A' + (*letter - 'a'));
  if (const auto digit = digit_of(key)) return static_cast<std::uint16_t>('0' + *digit);
  if (const auto number = function_number_of(key))
    return static_cast<std::uint16_t>(VK_F1 + (*number - 1));
  for (const auto& [named, virtual_key] : kNamedKeys)
    if (named == key) return virtual_key;
  return 0;
}

std::uint8_t held_modifiers() {
  const auto held = [](int virtual_key) { return ::GetKeyState(virtual_key) < 0; };
  std::uint8_t modifiers = 0;
  if (held(VK_CONTROL)) modifiers |= Accelerator::control;
  if (held(VK_SHIFT)) modifiers |= Accelerator::shift;
  if (held(VK_MENU)) modifiers |= Accelerator::alt;
  if (held(VK_LWIN) || held(VK_RWIN)) modifiers |= Accelerator::super;
  return modifiers;
}

Key key_of_virtual_key(std::uint32_t virtual_key) {
  if (virtual_key >= 'A' && virtual_key <= 'Z')
    return letter_key(static_cast<char>('a' + (virtual_key - 'A')));
  if (virtual_key >= '0' && virtual_key <= '9')
    return digit_key(static_cast<int>(virtual_key - '0'));
  if (virtual_key >= VK_F1 && virtual_key <= VK_F24)
    return function_key(static_cast<int>(virtual_key - VK_F1) + 1);
  for (const auto& [key, named] : kNamedKeys)
    if (named == virtual_key) return key;
  return Key::unknown;
}

}  // namespace quellora::platform::win32
