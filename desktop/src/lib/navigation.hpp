#pragma once
// Which addresses the main window may show, and what happens to the others: web addresses of
// other hosts and the tel, mailto and whatsapp links go to the system's default handler, and
// everything else is refused silently.

#include <string_view>

#include "lib/unprompted_opens.hpp"
#include "platform/application.hpp"
#include "platform/window.hpp"

namespace quellora::app {

enum class Refusal { none, open_externally };

struct NavigationVerdict {
  platform::NavigationDecision decision;
  Refusal then;  // what follows a refusal
  friend bool operator==(const NavigationVerdict&, const NavigationVerdict&) = default;
};

// The decision table, for the canonical URL the engine is about to load. Pure.
NavigationVerdict judge_navigation(std::string_view url);

// Whether the scheme is handed to the system opener: tel, http, https, mailto, whatsapp.
bool is_external_scheme(std::string_view scheme);

// Hands `url` to the system opener when its scheme is external; a failure is ignored.
void open_externally(platform::Application& app, std::string_view url);

// The window's navigation rule: decides, and opens refused web and contact links externally;
// without a user gesture only as often as `unprompted` admits.
platform::NavigationDecision navigation_rule(platform::Application& app, std::string_view url,
                                             bool user_gesture, UnpromptedOpens& unprompted);

// The window's new-window rule: never a second window; the address goes to external opening.
void new_window_rule(platform::Application& app, std::string_view url);

}  // namespace quellora::app
