#pragma once
// Which addresses the updater may fetch. Plain http carries no proof of who answered, so it is
// used only when the configured site itself is on http (a test or an intranet site): a package
// address or a redirect that drops from https to http is refused before anything is sent.

#include <string_view>

namespace quellora::update {

// True when `address` may be fetched for the site configured at `site`: https always, http
// only when the site is on http too, nothing else.
bool transport_allowed(std::string_view site, std::string_view address);

}  // namespace quellora::update
