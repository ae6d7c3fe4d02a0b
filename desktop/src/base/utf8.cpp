/*
 * Checks text for well-formed UTF-8 and replaces what is not. Both public functions skip ASCII
 * bytes themselves and leave the rest to one shared sequence check, so they agree on what is
 * valid. The repair copies nothing until it meets the first bad sequence.
 */
#include "base/utf8.hpp"

#include <string>

namespace quellora::base {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at `pos`, or 0 when it is ill-formed. Follows the
// decoder's rules: no overlong forms, no surrogates, nothing above U+10FFFF. `valid_prefix`
// receives how many bytes form the longest valid beginning (they become one U+FFFD).
std::size_t sequence_length(std::string_view s, std::size_t pos, std::size_t& valid_prefix) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  std::size_t needed = 0;
  unsigned char lower = 0x80, upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    // A second byte below A0 would make an overlong form after E0; one above 9F would make a
    // surrogate after ED.
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    // No sequence starts with this byte, so it is consumed alone and the repair still moves
    // forward.
    valid_prefix = 1;
    return 0;
  }
  for (std::size_t i = 1; i <= needed; ++i) {
    if (pos + i >= s.size()) {
      valid_prefix = i;
      return 0;
    }
    const auto byte = static_cast<unsigned char>(s[pos + i]);
    if (byte < lower || byte > upper) {
      // The offending byte is not counted, as it may start a sequence of its own: E2 41 becomes
      // one U+FFFD and then "A".
      valid_prefix = i;
      return 0;
    }
    // The narrowed range holds for the second byte only; later ones may be anything from 80 to BF.
    lower = 0x80;
    upper = 0xBF;
  }
  return needed + 1;
}
}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    std::size_t prefix = 0;
    const std::size_t length = sequence_length(bytes, pos, prefix);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

bool repair_utf8(std::string_view input, std::string& out) {
  std::size_t pos = 0;
  while (pos < input.size() && static_cast<unsigned char>(input[pos]) < 0x80) ++pos;
  bool repaired = false;
  // Built apart from `out`, so `input` may be a view of the string in `out`.
  std::string result;
  std::size_t copied = 0;
  while (pos < input.size()) {
    if (static_cast<unsigned char>(input[pos]) < 0x80) {
      ++pos;
      continue;
    }
    std::size_t prefix = 0;
    const std::size_t length = sequence_length(input, pos, prefix);
    if (length != 0) {
      pos += length;
      continue;
    }
    if (!repaired) {
      result.reserve(input.size() + 8);
      repaired = true;
    }
    // `copied` marks where the unwritten input begins. For 61 FF 62 this appends "a", the
    // replacement follows, and the "b" is added after the loop.
    result.append(input.substr(copied, pos - copied));
    result.append(kReplacement);
    pos += prefix;
    copied = pos;
  }
  if (!repaired) return false;
  result.append(input.substr(copied));
  out = std::move(result);
  return true;
}

}  // namespace quellora::base
