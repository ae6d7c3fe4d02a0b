/*
 * Decides from schemes alone whether a fetch may go ahead: host, port and path play no part, and
 * text without a valid scheme is refused.
 */
#include "update/transport_rule.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace quellora::update {

namespace {

// The scheme of an absolute address, lower-cased; empty when there is none.
std::string scheme_of(std::string_view address) {
  const auto colon = address.find(':');
  // Nothing before the colon also counts as no scheme, which keeps scheme.front() below from
  // reading an empty string.
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string scheme(address.substr(0, colon));
  const bool valid = std::isalpha(static_cast<unsigned char>(scheme.front())) &&
                     std::ranges::all_of(scheme, [](char c) {
                       const auto u = static_cast<unsigned char>(c);
                       return std::isalnum(u) || c == '+' || c == '-' || c == '.';
                     });
  if (!valid) return {};
  std::ranges::transform(scheme, scheme.begin(),
                         [](char c) { return static_cast<char>(std::tolower(c)); });
  return scheme;
}

}  // namespace

bool transport_allowed(std::string_view site, std::string_view address) {
  const auto scheme = scheme_of(address);
  if (scheme == "https") return true;
  return scheme == "http" && scheme_of(site) == "http";
}

}  // namespace quellora::update
