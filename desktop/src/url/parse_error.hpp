#pragma once

#include <string_view>

namespace quellora::url {

// Why a text is not a URL. Parsing never throws: every failure is one of these values.
enum class ParseError {
  kMissingScheme,  // relative text with no base it can be resolved against
  kHostMissing,    // a special URL, or credentials, without a host
  kInvalidPort,    // not digits, or above 65535
  kInvalidDomain,  // the domain fails IDNA processing or holds a forbidden code point
  kInvalidHost,    // an opaque host with a forbidden code point
  kInvalidIpv4,    // a host that ends in a number but is no IPv4 address
  kInvalidIpv6,    // a bracketed host that is no IPv6 address
};

std::string_view describe(ParseError error);

}  // namespace quellora::url
