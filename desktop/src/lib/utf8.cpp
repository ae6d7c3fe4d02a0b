#include "utf8.hpp"

#include <cstdint>
#include <vector>

namespace quellora::app {

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const auto b0 = static_cast<std::uint8_t>(bytes[i]);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      length = 3;
      if (b0 == 0xE0) low = 0xA0;   // no overlongs
      if (b0 == 0xED) high = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      length = 4;
      if (b0 == 0xF0) low = 0x90;   // no overlongs
      if (b0 == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      return false;
    }
    if (n - i < length) return false;
    const auto b1 = static_cast<std::uint8_t>(bytes[i + 1]);
    if (b1 < low || b1 > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      const auto b = static_cast<std::uint8_t>(bytes[i + k]);
      if (b < 0x80 || b > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

bool json_strings_are_utf8(const shell::Json& value) {
  // Iterative, so that deeply nested values cannot exhaust the stack.
  std::vector<const shell::Json*> pending{&value};
  while (!pending.empty()) {
    const shell::Json* v = pending.back();
    pending.pop_back();
    if (v->is_string()) {
      if (!is_valid_utf8(v->get_ref<const std::string&>())) return false;
    } else if (v->is_object()) {
      for (const auto& [name, member] : v->items()) {
        if (!is_valid_utf8(name)) return false;
        pending.push_back(&member);
      }
    } else if (v->is_array()) {
      for (const auto& element : *v) pending.push_back(&element);
    }
  }
  return true;
}

}  // namespace quellora::app
