#pragma once
// The built-in pages' background colour, written once: the main window shows it before the
// first page paints, and tools/render_assets.py reads it from here into the pages
// (`@QUELLORA_PAGE_COLOUR@`), so window and page never differ by a frame's flash.

#include <cstdint>
#include <string_view>

#include "platform/app_config.hpp"

namespace quellora::app {

inline constexpr std::string_view kPageColour = "#0D0B09";

namespace detail {
constexpr std::uint8_t hex_pair(std::string_view two) {
  const auto digit = [](char c) {
    return c >= 'a' ? c - 'a' + 10 : c >= 'A' ? c - 'A' + 10 : c - '0';
  };
  return static_cast<std::uint8_t>(digit(two[0]) * 16 + digit(two[1]));
}
}  // namespace detail

// "#RRGGBB" as an opaque colour.
constexpr platform::Rgba page_colour() {
  static_assert(kPageColour.size() == 7 && kPageColour[0] == '#');
  return {detail::hex_pair(kPageColour.substr(1, 2)), detail::hex_pair(kPageColour.substr(3, 2)),
          detail::hex_pair(kPageColour.substr(5, 2)), 255};
}

}  // namespace quellora::app
