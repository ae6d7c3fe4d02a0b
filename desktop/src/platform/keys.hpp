#pragma once
// The keys the program names, as codes of its own: what an accelerator text parses to, what a
// hotkey service is asked to grab and what a window reports when a key is pressed in it. Each
// backend maps a code to its toolkit's form at its edge (a keysym, a portal trigger, a virtual
// key), so no toolkit's key names reach the core.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quellora::platform {

// A key by where it sits, not by what it types: Shift+1 is `digit1` with Shift held. The letters,
// the digits and F1–F24 run in order, so a backend can map them by their distance from the first.
enum class Key : std::uint8_t {
  unknown,  // a key the program has no code for (a window reports it; nothing grabs it)
  // clang-format off
  a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
  digit0, digit1, digit2, digit3, digit4, digit5, digit6, digit7, digit8, digit9,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24,
  // clang-format on
  space,
  tab,
  enter,
  escape,
  backspace,
  del,
  insert,
  home,
  end,
  page_up,
  page_down,
  up,
  down,
  left,
  right,
  plus,
  minus,
  equal,
  comma,
  period,
  slash,
  backslash,
  semicolon,
  quote,
  backquote,
  bracket_left,
  bracket_right,
  print_screen,
  num_lock,
};

// The last code, for walking every key.
inline constexpr Key kLastKey = Key::num_lock;
inline constexpr int kFunctionKeys = 24;

// The code of letter `c` ('a'..'z'), digit `d` (0..9) or function key `n` (1..24); the caller
// keeps to those ranges.
constexpr Key letter_key(char c) {
  return static_cast<Key>(std::to_underlying(Key::a) + (c - 'a'));
}
constexpr Key digit_key(int d) { return static_cast<Key>(std::to_underlying(Key::digit0) + d); }
constexpr Key function_key(int n) { return static_cast<Key>(std::to_underlying(Key::f1) + n - 1); }

// The key's place in its run: the letter ('a'..'z'), the digit (0..9) or the function key's
// number (1..24); nothing when the key is not in that run.
constexpr std::optional<char> letter_of(Key key) {
  if (key < Key::a || key > Key::z) return std::nullopt;
  return static_cast<char>('a' + (std::to_underlying(key) - std::to_underlying(Key::a)));
}
constexpr std::optional<int> digit_of(Key key) {
  if (key < Key::digit0 || key > Key::digit9) return std::nullopt;
  return std::to_underlying(key) - std::to_underlying(Key::digit0);
}
constexpr std::optional<int> function_number_of(Key key) {
  if (key < Key::f1 || key > Key::f24) return std::nullopt;
  return std::to_underlying(key) - std::to_underlying(Key::f1) + 1;
}

// The key named `name` in an accelerator text ("S", "F5", "PageUp", "Esc"), in any case.
std::optional<Key> key_named(std::string_view name);
// The key's name as an accelerator text writes it ("S", "F5", "PageUp"); "" for `unknown`.
std::string key_name(Key key);

}  // namespace quellora::platform
