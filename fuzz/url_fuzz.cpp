// libFuzzer target for the URL parser. The data is "input" or "input\0base". Whatever it holds,
// parsing must not crash, and a parsed URL's href must parse again to the same href.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "url/form_urlencoded.hpp"
#include "url/url.hpp"

namespace {

void check(bool condition, const char* what, const std::string& detail) {
  if (condition) return;
  std::fprintf(stderr, "url fuzz: %s: %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto nul = text.find('\0');
  const std::string_view input = text.substr(0, nul);
  const auto base = nul == std::string_view::npos ? quellora::url::parse("")
                                                  : quellora::url::parse(text.substr(nul + 1));
  const auto parsed = quellora::url::parse(input, base ? &*base : nullptr);
  if (!parsed) return 0;

  const std::string href = parsed->href();
  const auto again = quellora::url::parse(href);
  check(again.has_value(), "href does not parse", href);
  check(again->href() == href, "href changes on a second parse", href + " -> " + again->href());
  check(again->origin() == parsed->origin(), "origin changes on a second parse", href);

  // The getters must all work, and the query must survive a form-urlencoded round trip.
  const std::string pieces = parsed->protocol() + parsed->host() + parsed->port() +
                             std::string(parsed->pathname()) + parsed->search() + parsed->hash();
  (void)pieces;
  const auto pairs = quellora::url::parse_form_urlencoded(parsed->query().value_or(""));
  const std::string form = quellora::url::serialize_form_urlencoded(pairs);
  check(quellora::url::parse_form_urlencoded(form) == pairs, "form pairs change on a round trip",
        form);
  return 0;
}
