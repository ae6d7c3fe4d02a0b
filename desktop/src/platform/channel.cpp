#include "platform/channel.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/invoke_gate.hpp"
#include "platform/origins.hpp"
#include "url/percent_encoding.hpp"
#include "url/url.hpp"

namespace quellora::platform {
namespace {

// What a bare origin serves.
constexpr std::string_view kIndexDocument = "index.html";
// Embedded beside the assets for the host's own use (window and tray images), never served.
constexpr std::string_view kUnservedFolder = "icons/";

constexpr std::string_view kPlainText = "text/plain; charset=utf-8";

ChannelAnswer plain(unsigned status, std::string text) {
  return {status, std::string(kPlainText), std::move(text), {}};
}

// `address` parsed, when it lies on `origin` (its scheme and host, no port). Our origins use
// schemes of their own, whose origin() the URL Standard calls opaque, so the two parts are
// compared instead.
std::optional<url::Url> on_origin(std::string_view address, std::string_view origin) {
  auto parsed = url::parse(address);
  if (!parsed) return std::nullopt;
  if (parsed->protocol() + "//" + parsed->host() != origin) return std::nullopt;
  return std::move(*parsed);
}

std::string_view without_leading_slashes(std::string_view path) {
  while (path.starts_with('/')) path.remove_prefix(1);
  return path;
}

// The body, read in pieces; what lies past the limit is read and dropped, never held, so the
// engine sees its body consumed. A body over the limit keeps one byte more than the limit,
// which the gate refuses as too large.
std::string read_capped(const BodyReader& read_body) {
  std::string body;
  if (!read_body) return body;
  char chunk[16384];
  for (;;) {
    const std::size_t n = read_body(chunk, sizeof chunk);
    if (n == 0) break;
    if (body.size() <= kMaxInvokeBody)
      body.append(chunk, std::min(n, kMaxInvokeBody + 1 - body.size()));
  }
  return body;
}

}  // namespace

std::string channel_address(std::string_view command) {
  return std::string(kIpcOrigin) + "/" + url::percent_encode(command, url::kComponentSet);
}

ChannelAnswer answer_asset(const AppConfig& config, const AssetResolver& assets,
                           const ChannelRequest& request) {
  const auto address = on_origin(request.address, kBuiltinOrigin);
  if (!address || !assets) return plain(404, "not found");
  std::string_view path = without_leading_slashes(address->pathname());
  if (path.empty()) path = kIndexDocument;
  if (path.starts_with(kUnservedFolder)) return plain(404, "not found");
  std::optional<Asset> asset = assets(path);
  if (!asset) return plain(404, "not found");
  ChannelAnswer answer{200, asset->mime_type, std::move(asset->bytes), {}};
  if (answer.content_type.starts_with("text/html"))
    answer.headers.emplace_back("Content-Security-Policy", config.content_security_policy);
  return answer;
}

ChannelAnswer answer_command(Application& app, const CommandTable& commands,
                             const ChannelRequest& request, const BodyReader& read_body) {
  InvokeRequest call{request.method, request.origin, request.window_label, {}};
  if (const auto address = on_origin(request.address, kIpcOrigin))
    call.command = url::percent_decode(without_leading_slashes(address->pathname()));
  else
    call.method.clear();  // not the channel: the gate refuses

  // Decided before the body is read: a refused call costs nothing however much it sends.
  Result<Json> result = [&]() -> Result<Json> {
    const CommandHandler* handler = TRY(admit(app, commands, call));
    return run_admitted(app, *handler, call.command, read_capped(read_body));
  }();
  ChannelAnswer answer = result ? ChannelAnswer{200, "application/json", result->dump(), {}}
                                : plain(400, result.error().message);
  // Only the calling page may read the answer, and no cache may keep it.
  if (request.origin) {
    answer.headers.emplace_back("Access-Control-Allow-Origin", *request.origin);
    answer.headers.emplace_back("Vary", "Origin");
  }
  answer.headers.emplace_back("Cache-Control", "no-store");
  return answer;
}

ChannelAnswer internal_error_answer() { return plain(500, "internal error"); }

}  // namespace quellora::platform
