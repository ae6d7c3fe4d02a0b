/*
 * Checks the page's start address against the configured site, then turns it into the address the
 * browser opens. accepted_start_address has to run first, since browser_address appends its
 * parameters without looking for earlier ones of the same name. completion_address takes nothing
 * from the start address and builds on the site origin alone.
 */
#include "lib/sign_in_address.hpp"

#include <algorithm>

#include "lib/config.hpp"
#include "url/form_urlencoded.hpp"

namespace quellora::app {

namespace {

constexpr std::string_view kApiPath = "/api.php";

// The port the site origin names, if other than 443; read from the origin itself so that a
// site on another port (as in tests) is still its own sign-in address.
std::optional<std::uint16_t> site_port() {
  static const std::optional<std::uint16_t> port = [] {
    const auto origin = url::parse(site_origin());
    return origin ? origin->port_number() : std::nullopt;
  }();
  return port;
}

}  // namespace

std::optional<url::Url> accepted_start_address(std::string_view start_url) {
  auto parsed = url::parse(start_url);
  if (!parsed) return std::nullopt;
  if (parsed->scheme() != "https") return std::nullopt;
  if (parsed->host_string() != site_host()) return std::nullopt;
  // An explicit :443 parses to no port, so it matches a site origin that names none.
  if (parsed->port_number() != site_port()) return std::nullopt;
  if (parsed->has_opaque_path() || parsed->path() != kApiPath) return std::nullopt;

  const url::FormPairs pairs = url::parse_form_urlencoded(parsed->query().value_or(""));
  const bool starts_sign_in = std::ranges::any_of(pairs, [](const auto& pair) {
    return pair.first == "action" && pair.second == "google_sign_in_start";
  });
  if (!starts_sign_in) return std::nullopt;
  // browser_address adds these three names itself; one already present would leave two values for
  // the same name.
  const bool names_ours = std::ranges::any_of(pairs, [](const auto& pair) {
    return pair.first == "desktop" || pair.first == "dc" || pair.first == "ds";
  });
  if (names_ours) return std::nullopt;
  return std::move(*parsed);
}

std::string browser_address(url::Url start, std::uint16_t port, std::string_view challenge,
                            std::string_view state) {
  // The existing query is kept as text, not encoded again: action=google_sign_in_start becomes
  // action=google_sign_in_start&desktop=5000 and so on for port 5000.
  std::string query = start.query().value_or("");
  if (!query.empty()) query += '&';
  query += url::serialize_form_urlencoded({{"desktop", std::to_string(port)},
                                           {"dc", std::string(challenge)},
                                           {"ds", std::string(state)}});
  // The leading '?' keeps a query that itself starts with '?' as it was.
  start.set_search("?" + query);
  std::string address = start.href();
  // The serialised address ends with '#' and the fragment, so "#top" takes off 3 + 1 characters;
  // an empty fragment still loses its '#'.
  if (const auto& fragment = start.fragment())
    address.resize(address.size() - fragment->size() - 1);
  return address;
}

std::string completion_address(std::string_view code, std::string_view verifier) {
  return std::string(site_origin()) + std::string(kApiPath) + '?' +
         url::serialize_form_urlencoded({{"action", "google_sign_in_desktop"},
                                         {"code", std::string(code)},
                                         {"verifier", std::string(verifier)}});
}

}  // namespace quellora::app
