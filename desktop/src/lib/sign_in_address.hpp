#pragma once
// The addresses of a Google sign-in: the start address a site page hands over, the browser
// address made from it, and the completion address the main window is sent to.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace quellora::app {

inline constexpr std::string_view kNotSignInAddress = "not the Google sign-in address";

// The start address parsed, when it is the site's sign-in start: https, exactly the site host
// (never the www host), no port other than the site origin's, the path exactly "/api.php", a
// query pair action=google_sign_in_start (compared after form decoding), and no pair named
// desktop, dc or ds.
std::optional<url::Url> accepted_start_address(std::string_view start_url);

// The start address without its fragment, with desktop=<port>, dc=<challenge> and ds=<state>
// appended to its query in this order.
std::string browser_address(url::Url start, std::uint16_t port, std::string_view challenge,
                            std::string_view state);

// The site origin + "/api.php?action=google_sign_in_desktop&code=<code>&verifier=<verifier>".
std::string completion_address(std::string_view code, std::string_view verifier);

}  // namespace quellora::app
