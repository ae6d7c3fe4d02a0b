#pragma once
// The browser's return to the sign-in listener: which request completes an attempt, and the
// two answers the listener writes. Pure functions, shared by the listener and its fuzz target.

#include <optional>
#include <string>
#include <string_view>

namespace quellora::app {

inline constexpr std::string_view kReturnPrefix = "/google-return?code=";
inline constexpr std::string_view kReturnStateSeparator = "&s=";
inline constexpr std::size_t kMinCodeLength = 16;
inline constexpr std::size_t kMaxCodeLength = 128;

// The code of a matching return request, or nothing. `request` is what one read of the
// connection gave; only its first line counts: "GET /google-return?code=<code>&s=<state> ...",
// with the code 16 to 128 characters of A-Z a-z 0-9 "-" "_", and the state exactly `state`
// with nothing after it. Nothing is percent-decoded.
std::optional<std::string> match_return_request(std::string_view request, std::string_view state);

// The complete HTTP/1.1 answers, headers and body.
std::string success_answer();
std::string not_found_answer();

}  // namespace quellora::app
