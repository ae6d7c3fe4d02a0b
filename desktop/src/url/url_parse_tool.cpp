// url-parse: one JSON object per input line, {"input": "...", "base": "..." or null}; one JSON
// line out per input: {"failure": true} or the URL's pieces as the URL API names them.

#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "url/url.hpp"

namespace {

nlohmann::json describe_url(const quellora::url::Url& url) {
  return {
      {"href", url.href()},
      {"origin", url.origin()},
      {"protocol", url.protocol()},
      {"username", url.username()},
      {"password", url.password()},
      {"host", url.host()},
      {"hostname", url.hostname()},
      {"port", url.port()},
      {"pathname", std::string(url.pathname())},
      {"search", url.search()},
      {"hash", url.hash()},
  };
}

nlohmann::json process(const nlohmann::json& request) {
  const nlohmann::json failure = {{"failure", true}};
  if (!request.is_object() || !request.contains("input") || !request["input"].is_string()) {
    return {{"failure", true}, {"error", "expected {\"input\": string, \"base\": string|null}"}};
  }
  const auto input = request["input"].get<std::string>();
  std::optional<quellora::url::Url> base;
  if (request.contains("base") && request["base"].is_string()) {
    auto parsed_base = quellora::url::parse(request["base"].get<std::string>());
    if (!parsed_base) return failure;
    base = std::move(*parsed_base);
  }
  const auto url = quellora::url::parse(input, base ? &*base : nullptr);
  if (!url) return failure;
  return describe_url(*url);
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    // Invalid UTF-8 in a string is written as U+FFFD rather than stopping the tool.
    const auto request = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    const auto response = request.is_discarded()
                              ? nlohmann::json{{"failure", true}, {"error", "not a JSON line"}}
                              : process(request);
    std::cout << response.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  }
  return 0;
}
