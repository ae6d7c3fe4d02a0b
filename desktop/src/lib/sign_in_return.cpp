#include "lib/sign_in_return.hpp"

#include <algorithm>

namespace quellora::app {

namespace {

bool is_code_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

std::string answer(std::string_view status, std::string_view body) {
  std::string out = "HTTP/1.1 ";
  out += status;
  out += "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
  out += std::to_string(body.size());
  out += "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
  out += body;
  return out;
}

}  // namespace

// The bytes are compared as they arrived. Reading them as UTF-8 with invalid sequences replaced
// first would change nothing: every byte that can match is ASCII, a replacement character never
// matches, and a line feed is never swallowed by a replaced sequence.
std::optional<std::string> match_return_request(std::string_view request, std::string_view state) {
  std::string_view line = request.substr(0, request.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);

  // Fields split at single spaces: the method, then the target (empty when two spaces meet).
  const std::size_t first_space = line.find(' ');
  if (first_space == std::string_view::npos) return std::nullopt;
  if (line.substr(0, first_space) != "GET") return std::nullopt;
  std::string_view target = line.substr(first_space + 1);
  target = target.substr(0, target.find(' '));

  if (!target.starts_with(kReturnPrefix)) return std::nullopt;
  const std::string_view rest = target.substr(kReturnPrefix.size());
  const std::size_t separator = rest.find(kReturnStateSeparator);
  if (separator == std::string_view::npos) return std::nullopt;
  const std::string_view code = rest.substr(0, separator);
  if (code.size() < kMinCodeLength || code.size() > kMaxCodeLength) return std::nullopt;
  if (!std::ranges::all_of(code, is_code_character)) return std::nullopt;
  if (rest.substr(separator + kReturnStateSeparator.size()) != state) return std::nullopt;
  return std::string(code);
}

std::string success_answer() {
  return answer("200 OK",
                "<!doctype html><meta charset=\"utf-8\"><title>Quellora</title>"
                "<p>You can close this tab and return to Quellora.</p>");
}

std::string not_found_answer() { return answer("404 Not Found", "Not found."); }

}  // namespace quellora::app
