/*
 * Sorts an address by its scheme, and a web address also by its host, into a verdict: load it,
 * refuse it, or refuse it and pass it on to the system opener. The navigation rule acts on that
 * verdict, while the new-window rule asks for none. Both reach the opener through one function.
 */
#include "lib/navigation.hpp"

#include <algorithm>
#include <array>

#include "lib/config.hpp"
#include "platform/origins.hpp"
#include "url/url.hpp"

namespace quellora::app {

namespace {
constexpr std::array<std::string_view, 5> kExternalSchemes{"tel", "http", "https", "mailto",
                                                           "whatsapp"};
constexpr NavigationVerdict kAllow{platform::NavigationDecision::allow, Refusal::none};
constexpr NavigationVerdict kRefuse{platform::NavigationDecision::refuse, Refusal::none};
constexpr NavigationVerdict kRefuseAndOpen{platform::NavigationDecision::refuse,
                                           Refusal::open_externally};
}  // namespace

bool is_external_scheme(std::string_view scheme) {
  return std::ranges::find(kExternalSchemes, scheme) != kExternalSchemes.end();
}

NavigationVerdict judge_navigation(std::string_view text) {
  const auto parsed = url::parse(text);
  if (!parsed) return kRefuse;
  const std::string& scheme = parsed->scheme();

  if (scheme == "data" || scheme == "blob" || scheme == "about") return kAllow;
  // The shell's own schemes: only the shell answers them, whatever the host.
  if (scheme == platform::kBuiltinScheme || scheme == platform::kIpcScheme) return kAllow;
  if (scheme == "http" || scheme == "https") {
    // Host names compare as whole strings, as the parser gives them (lower case). The
    // built-in and IPC origins are not web hosts here, so no "localhost" is admitted.
    const std::string host = parsed->hostname();
    // Equality, not a suffix test: any other subdomain of the site is opened externally.
    if (host == site_host() || host == www_host()) return kAllow;
    return kRefuseAndOpen;
  }
  if (scheme == "tel" || scheme == "mailto" || scheme == "whatsapp") return kRefuseAndOpen;
  return kRefuse;
}

void open_externally(platform::Application& app, std::string_view text) {
  const auto parsed = url::parse(text);
  // The scheme is checked here as well because new-window addresses arrive unjudged; a file:
  // address, for example, is dropped.
  if (!parsed || !is_external_scheme(parsed->scheme())) return;
  (void)app.opener().open_url(text);
}

platform::NavigationDecision navigation_rule(platform::Application& app, std::string_view url,
                                             bool user_gesture, UnpromptedOpens& unprompted) {
  const NavigationVerdict verdict = judge_navigation(url);
  // The order matters: admit() is asked only about an external link without a gesture, not about
  // allowed pages or the user's own clicks. When it says no, only the opening is skipped; the
  // navigation stays refused.
  if (verdict.then == Refusal::open_externally && (user_gesture || unprompted.admit()))
    open_externally(app, url);
  return verdict.decision;
}

void new_window_rule(platform::Application& app, std::string_view url) {
  open_externally(app, url);
}

}  // namespace quellora::app
