#pragma once

// Percent-encoding and -decoding with the URL Standard's encode sets.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quellora::url {

// A set of bytes that must be written as %XX. Bytes 0x80 and above belong to every set, so
// encoding UTF-8 byte by byte encodes each non-ASCII code point as a whole.
class EncodeSet {
 public:
  constexpr bool contains(unsigned char byte) const {
    return (bits_[byte >> 6] >> (byte & 63)) & 1;
  }
  constexpr EncodeSet with(std::string_view bytes) const {
    EncodeSet copy = *this;
    for (char c : bytes) copy.add(static_cast<unsigned char>(c));
    return copy;
  }
  static constexpr EncodeSet c0_control() {
    EncodeSet set;
    for (unsigned b = 0; b < 0x20; ++b) set.add(static_cast<unsigned char>(b));
    for (unsigned b = 0x7f; b < 0x100; ++b) set.add(static_cast<unsigned char>(b));
    return set;
  }

 private:
  constexpr void add(unsigned char byte) { bits_[byte >> 6] |= std::uint64_t{1} << (byte & 63); }
  std::array<std::uint64_t, 4> bits_{};
};

inline constexpr EncodeSet kC0ControlSet = EncodeSet::c0_control();
inline constexpr EncodeSet kFragmentSet = kC0ControlSet.with(" \"<>`");
inline constexpr EncodeSet kQuerySet = kC0ControlSet.with(" \"#<>");
inline constexpr EncodeSet kSpecialQuerySet = kQuerySet.with("'");
inline constexpr EncodeSet kPathSet = kQuerySet.with("?^`{}");
inline constexpr EncodeSet kUserinfoSet = kPathSet.with("/:;=@[\\]|");
inline constexpr EncodeSet kComponentSet = kUserinfoSet.with("$%&+,");
inline constexpr EncodeSet kFormUrlencodedSet = kComponentSet.with("!'()~");

// Appends one byte, as %XX (upper-case hex) when the set holds it.
inline void append_encoded(std::string& out, unsigned char byte, const EncodeSet& set) {
  if (!set.contains(byte)) {
    out.push_back(static_cast<char>(byte));
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char encoded[3] = {'%', kHex[byte >> 4], kHex[byte & 15]};
  out.append(encoded, 3);
}

// Appends `input`, encoding the bytes the set holds; runs that need no encoding are copied whole.
void append_percent_encoded(std::string& out, std::string_view input, const EncodeSet& set);

std::string percent_encode(std::string_view input, const EncodeSet& set);

// Replaces each %XX (hex digits in either case) with its byte; any other '%' stays as it is.
std::string percent_decode(std::string_view input);

}  // namespace quellora::url
