#pragma once

// Host parsing and serialising: domains, IPv4 and IPv6 addresses, opaque hosts.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "url/parse_error.hpp"

namespace quellora::url {

enum class HostKind : std::uint8_t { kDomain, kIpv4, kIpv6, kOpaque, kEmpty };

// Parses `input` (the host text of a URL, still percent-encoded) and writes the serialised host
// to `out`. `opaque` is true for schemes that are not special: their hosts are kept nearly as
// written rather than read as domains.
std::expected<HostKind, ParseError> parse_host(std::string_view input, bool opaque,
                                               std::string& out);

// IPv4 text in any of the accepted forms (decimal, octal "0..", hex "0x..", 1 to 4 parts).
std::expected<std::uint32_t, ParseError> parse_ipv4(std::string_view input);
std::expected<std::array<std::uint16_t, 8>, ParseError> parse_ipv6(std::string_view input);

void append_ipv4(std::string& out, std::uint32_t address);
// Without brackets; the longest run of two or more zero pieces becomes "::".
void append_ipv6(std::string& out, const std::array<std::uint16_t, 8>& address);

// Whether a domain's last label is a number, which makes the whole host an IPv4 address.
bool ends_in_a_number(std::string_view domain);

}  // namespace quellora::url
