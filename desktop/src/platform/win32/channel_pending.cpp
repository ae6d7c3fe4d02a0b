// The smallest asset server and command channel, until the shared one (platform/channel.cpp)
// is built: the same gate, the same answers.
#include <algorithm>
#include <cstdlib>

#include "platform/channel.hpp"
#include "platform/invoke_gate.hpp"
#include "platform/origins.hpp"

namespace quellora::platform {
namespace {

// The path of `address` after `origin`, without query or fragment and leading slashes.
std::string path_of(std::string_view address, std::string_view origin) {
  if (!address.starts_with(origin)) return {};
  std::string_view rest = address.substr(origin.size());
  rest = rest.substr(0, std::min(rest.find('?'), rest.find('#')));
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  return std::string(rest);
}

ChannelAnswer plain(unsigned status, std::string text) {
  return {status, "text/plain; charset=utf-8", std::move(text), {}};
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const std::string hex(text.substr(i + 1, 2));
      char* end = nullptr;
      const long value = std::strtol(hex.c_str(), &end, 16);
      if (end == hex.c_str() + 2) {
        out += static_cast<char>(value);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

ChannelAnswer answer_asset(const AppConfig& config, const AssetResolver& assets,
                           const ChannelRequest& request) {
  std::string path = path_of(request.address, kBuiltinOrigin);
  if (!request.address.starts_with(kBuiltinOrigin)) return plain(404, "not found");
  if (path.empty()) path = "index.html";
  std::optional<Asset> asset;
  if (!path.starts_with("icons/") && assets) asset = assets(path);
  if (!asset) return plain(404, "not found");
  ChannelAnswer answer{200, asset->mime_type, std::move(asset->bytes), {}};
  if (answer.content_type.starts_with("text/html"))
    answer.headers.emplace_back("Content-Security-Policy", config.content_security_policy);
  return answer;
}

ChannelAnswer answer_command(Application& app, const CommandTable& commands,
                             const ChannelRequest& request, const BodyReader& read_body) {
  InvokeRequest call{request.method, request.origin, request.window_label,
                     percent_decoded(path_of(request.address, kIpcOrigin)), ""};
  if (!request.address.starts_with(kIpcOrigin)) call.method.clear();
  auto handler = admit(app, commands, call);
  Result<Json> result = std::unexpected(Error{});
  if (handler) {
    char chunk[16384];
    for (;;) {
      const std::size_t n = read_body ? read_body(chunk, sizeof chunk) : 0;
      if (n == 0) break;
      if (call.body.size() <= kMaxInvokeBody)
        call.body.append(chunk, std::min(n, kMaxInvokeBody + 1 - call.body.size()));
    }
    result = run_admitted(app, **handler, call.command, call.body);
  } else {
    result = std::unexpected(handler.error());
  }
  ChannelAnswer answer = result ? ChannelAnswer{200, "application/json", result->dump(), {}}
                                : plain(400, result.error().message);
  if (request.origin) {
    answer.headers.emplace_back("Access-Control-Allow-Origin", *request.origin);
    answer.headers.emplace_back("Vary", "Origin");
  }
  answer.headers.emplace_back("Cache-Control", "no-store");
  return answer;
}

ChannelAnswer internal_error_answer() { return plain(500, "internal error"); }

}  // namespace quellora::platform
