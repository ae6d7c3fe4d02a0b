/*
 * Turns the host text of a URL into its serialised form and its HostKind. parse_host picks the
 * path: brackets lead to parse_ipv6, an opaque host is only checked and percent-encoded, and the
 * rest goes through domain_to_ascii before ends_in_a_number decides between parse_ipv4 and a plain
 * domain. Addresses become integers first and are then written by the append functions, so
 * different spellings of one address give the same text.
 */
#include "url/host.hpp"

#include "base/error.hpp"
#include "url/idna.hpp"
#include "url/percent_encoding.hpp"

namespace quellora::url {
namespace {

// Larger than any accepted part (a lone part stops below 2^32), yet small enough that one more
// step, 2^40 * 16 + 15, fits in 64 bits.
constexpr std::uint64_t kTooBig = std::uint64_t{1} << 40;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One part of an IPv4 address. Values at or above 2^40 are clamped: every such value fails
// the same way, and clamping keeps long digit runs from overflowing.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  // The prefix is dropped before the digits are read, so "0x" alone yields 0; a lone "0" stays
  // decimal, and "08" is rejected because 8 is no octal digit.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : input) {
    const int digit = hex_digit(c);
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) return std::nullopt;
    value = value * radix + static_cast<unsigned>(digit);
    if (value > kTooBig) value = kTooBig;
  }
  return value;
}

}  // namespace

// One trailing dot is ignored, so "1.2.3.4." counts as well. A label of digits alone counts even
// when parse_ipv4_number refuses it: "a.09" then goes to parse_ipv4 and fails there instead of
// passing as a domain.
bool ends_in_a_number(std::string_view domain) {
  if (!domain.empty() && domain.back() == '.') {
    domain.remove_suffix(1);
    if (domain.empty()) return false;
  }
  const auto dot = domain.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  if (last.empty()) return false;
  bool all_digits = true;
  for (char c : last) all_digits = all_digits && is_digit(c);
  if (all_digits) return true;
  return parse_ipv4_number(last).has_value();
}

std::expected<std::uint32_t, ParseError> parse_ipv4(std::string_view input) {
  if (!input.empty() && input.back() == '.') input.remove_suffix(1);
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const auto dot = input.find('.', start);
    const auto part = input.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (count == 4) return std::unexpected(ParseError::kInvalidIpv4);
    const auto number = parse_ipv4_number(part);
    if (!number) return std::unexpected(ParseError::kInvalidIpv4);
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::unexpected(ParseError::kInvalidIpv4);
  }
  const std::uint64_t last = numbers[count - 1];
  // The last part fills all the bytes the earlier ones leave: with two parts the limit is 2^24, so
  // "1.256" passes and becomes 1.0.1.0.
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) {
    return std::unexpected(ParseError::kInvalidIpv4);
  }
  std::uint64_t address = last;
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::expected<std::array<std::uint16_t, 8>, ParseError> parse_ipv6(std::string_view input) {
  const auto fail = [] { return std::unexpected(ParseError::kInvalidIpv6); };
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  // Index at which the zeros left out by "::" belong; once it is set, a second "::" is refused.
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const std::size_t n = input.size();
  const auto at = [&](std::size_t i) { return i < n ? input[i] : '\0'; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return fail();
    p += 2;
    compress = ++piece;
  }
  while (p < n) {
    if (piece == 8) return fail();
    if (input[p] == ':') {
      if (compress) return fail();
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && p < n && hex_digit(input[p]) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_digit(input[p]));
      ++p;
      ++length;
    }
    if (p < n && input[p] == '.') {
      if (length == 0) return fail();
      // The digits just read as hexadecimal are really the first decimal number, so go back and
      // read them again. An IPv4 tail fills two pieces, hence the limit of 6.
      p -= length;
      if (piece > 6) return fail();
      int numbers_seen = 0;
      while (p < n) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (input[p] == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return fail();
          }
        }
        if (!is_digit(at(p))) return fail();
        while (p < n && is_digit(input[p])) {
          const int number = input[p] - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            // A leading zero, as in "01", is refused here.
            return fail();
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return fail();
          ++p;
        }
        // Two decimal numbers share one piece: 1 then 2 gives 1 * 0x100 + 2 = 0x0102.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return fail();
      break;
    }
    if (p < n && input[p] == ':') {
      ++p;
      if (p == n) return fail();
    } else if (p < n) {
      return fail();
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // Moves the pieces read after "::" to the end, last one first. For "1::2" the address holds 1,
    // 0, 2 with compress at 2 and piece at 3, so one swap exchanges slots 2 and 7.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return fail();
  }
  return address;
}

void append_ipv4(std::string& out, std::uint32_t address) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.append(std::to_string((address >> shift) & 0xFF));
    if (shift != 0) out.push_back('.');
  }
}

void append_ipv6(std::string& out, const std::array<std::uint16_t, 8>& address) {
  // The first longest run of at least two zero pieces is compressed.
  std::size_t best_start = 8, best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  bool ignore0 = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (i == best_start) {
      // The piece before the run has already written one colon, so a single one completes "::"; at
      // the very start both are needed.
      out.append(i == 0 ? "::" : ":");
      ignore0 = true;
      continue;
    }
    const unsigned value = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (value >> shift) & 0xF;
      // Leading zeros are dropped, but the last digit is written even when the piece is 0.
      if (digit != 0 || started || shift == 0) {
        out.push_back(kHex[digit]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
}

std::expected<HostKind, ParseError> parse_host(std::string_view input, bool opaque,
                                               std::string& out) {
  out.clear();
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::unexpected(ParseError::kInvalidIpv6);
    const auto address = TRY(parse_ipv6(input.substr(1, input.size() - 2)));
    out.push_back('[');
    append_ipv6(out, address);
    out.push_back(']');
    return HostKind::kIpv6;
  }
  if (opaque) {
    for (char c : input) {
      // '%' is not among the forbidden bytes, so existing percent escapes pass through unchanged.
      if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
        return std::unexpected(ParseError::kInvalidHost);
      }
    }
    append_percent_encoded(out, input, kC0ControlSet);
    return input.empty() ? HostKind::kEmpty : HostKind::kOpaque;
  }
  auto ascii =
      TRY(input.find('%') == std::string_view::npos ? domain_to_ascii(input)
                                                    : domain_to_ascii(percent_decode(input)));
  if (ends_in_a_number(ascii)) {
    append_ipv4(out, TRY(parse_ipv4(ascii)));
    return HostKind::kIpv4;
  }
  out = std::move(ascii);
  return HostKind::kDomain;
}

}  // namespace quellora::url
