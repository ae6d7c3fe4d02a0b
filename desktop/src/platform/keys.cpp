// The names accelerator texts give keys: a letter or a digit as itself, "F1" to "F24", and the
// named keys below, compared without regard to case.

#include "platform/keys.hpp"

#include <array>
#include <cctype>
#include <utility>

namespace quellora::platform {
namespace {

// Every named key with its names; the first name of a key is the one key_name() writes.
constexpr std::array<std::pair<std::string_view, Key>, 35> kNamedKeys{{
    {"Space", Key::space},
    {"Tab", Key::tab},
    {"Enter", Key::enter},
    {"Return", Key::enter},
    {"Escape", Key::escape},
    {"Esc", Key::escape},
    {"Backspace", Key::backspace},
    {"Delete", Key::del},
    {"Insert", Key::insert},
    {"Home", Key::home},
    {"End", Key::end},
    {"PageUp", Key::page_up},
    {"PageDown", Key::page_down},
    {"Up", Key::up},
    {"Down", Key::down},
    {"Left", Key::left},
    {"Right", Key::right},
    {"ArrowUp", Key::up},
    {"ArrowDown", Key::down},
    {"ArrowLeft", Key::left},
    {"ArrowRight", Key::right},
    {"Plus", Key::plus},
    {"Minus", Key::minus},
    {"Equal", Key::equal},
    {"Comma", Key::comma},
    {"Period", Key::period},
    {"Slash", Key::slash},
    {"Backslash", Key::backslash},
    {"Semicolon", Key::semicolon},
    {"Quote", Key::quote},
    {"Backquote", Key::backquote},
    {"BracketLeft", Key::bracket_left},
    {"BracketRight", Key::bracket_right},
    {"PrintScreen", Key::print_screen},
    {"NumLock", Key::num_lock},
}};

// Lengths are compared first, so "Page" does not match "PageUp". The casts keep tolower() defined
// for bytes above 127, which are negative where char is signed.
bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

// Tells the forms apart by length: one character is a letter or a digit, a short name starting
// with F is a function key, and the rest is looked up in the table. The function key branch can
// return nothing outright, because no table name of two or three characters starts with F.
std::optional<Key> key_named(std::string_view name) {
  if (name.size() == 1) {
    const auto c = static_cast<unsigned char>(name[0]);
    if (std::isdigit(c)) return digit_key(c - '0');
    if (std::isalpha(c)) return letter_key(static_cast<char>(std::tolower(c)));
    // Punctuation has no one-character form: "+" is refused here and must be written "Plus".
    return std::nullopt;
  }
  if (name.size() <= 3 && (name[0] == 'f' || name[0] == 'F')) {
    int number = 0;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + (c - '0');
    }
    // "F5" gives 5 and "F24" gives 24; "F0", "F05" and "F25" give nothing.
    if (name[1] != '0' && number >= 1 && number <= kFunctionKeys) return function_key(number);
    return std::nullopt;
  }
  for (const auto& [text, key] : kNamedKeys)
    if (same_ignoring_case(text, name)) return key;
  return std::nullopt;
}

std::string key_name(Key key) {
  if (const auto letter = letter_of(key))
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(*letter))));
  if (const auto digit = digit_of(key)) return std::string(1, static_cast<char>('0' + *digit));
  if (const auto number = function_number_of(key)) return "F" + std::to_string(*number);
  // Table order decides between names of one key: Key::enter is written "Enter", not "Return", and
  // Key::up is written "Up", not "ArrowUp".
  for (const auto& [text, named] : kNamedKeys)
    if (named == key) return std::string(text);
  return "";
}

}  // namespace quellora::platform
