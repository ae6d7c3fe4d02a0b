/*
 * Copies text while turning the bytes of an EncodeSet into %XX, and turns %XX back into bytes.
 * Encoding does not look at what is already encoded, so '%' is escaped only when the set holds it.
 */
#include "url/percent_encoding.hpp"

namespace quellora::url {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void append_percent_encoded(std::string& out, std::string_view input, const EncodeSet& set) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto byte = static_cast<unsigned char>(input[i]);
    if (!set.contains(byte)) continue;
    // Flushes the untouched bytes collected since the last encoded one.
    out.append(input.substr(run, i - run));
    append_encoded(out, byte, set);
    run = i + 1;
  }
  out.append(input.substr(run));
}

std::string percent_encode(std::string_view input, const EncodeSet& set) {
  std::string out;
  out.reserve(input.size());
  append_percent_encoded(out, input, set);
  return out;
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // Both digits must lie inside the input, so a trailing "%4" is copied as it stands.
    if (input[i] == '%' && i + 2 < input.size()) {
      const int high = hex_value(input[i + 1]);
      const int low = hex_value(input[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(input[i]);
  }
  return out;
}

}  // namespace quellora::url
