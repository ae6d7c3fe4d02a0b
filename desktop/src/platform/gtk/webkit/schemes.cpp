#include "platform/gtk/webkit/schemes.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/invoke_gate.hpp"
#include "platform/gtk/gobject_ref.hpp"
#include "platform/gtk/guarded_callback.hpp"
#include "platform/gtk/host_application.hpp"
#include "platform/gtk/webkit/scheme_response.hpp"

namespace quellora::platform::gtk {
namespace {

constexpr std::string_view kHost = "localhost";

std::string host_of(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri) return {};
  g_autoptr(GUri) parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return {};
  const char* host = g_uri_get_host(parsed);
  return host ? host : "";
}

SchemeAnswer plain(unsigned status, std::string text) {
  return {status, "text/plain; charset=utf-8", std::move(text), {}};
}

// Built-in assets by path, whatever query follows. HTML carries the content security policy.
SchemeAnswer asset_answer(WebKitURISchemeRequest* request, HostApplication& app) {
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  std::string path = raw_path ? raw_path : "";
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";
  // The icons are embedded beside the assets for the host's own use, not served.
  const bool servable = host_of(request) == kHost && !path.starts_with("icons/");
  std::optional<Asset> asset;
  if (servable && app.assets()) asset = app.assets()(path);
  if (!asset) return plain(404, "not found");
  SchemeAnswer answer{200, asset->mime_type, std::move(asset->bytes), {}};
  if (asset->mime_type.starts_with("text/html"))
    answer.headers.emplace_back("Content-Security-Policy", app.config().content_security_policy);
  return answer;
}

// The body, read only once the call is admitted. What lies past the bound is read and
// dropped, never held: the engine delivers the answer reliably only once the body is consumed.
std::string read_body(WebKitURISchemeRequest* request) {
  auto stream = GRef<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
  std::string body;
  if (!stream) return body;
  char chunk[16384];
  for (;;) {
    const gssize n = g_input_stream_read(stream.get(), chunk, sizeof chunk, nullptr, nullptr);
    if (n <= 0) break;
    if (body.size() <= kMaxInvokeBody)
      body.append(chunk, std::min(static_cast<std::size_t>(n), kMaxInvokeBody + 1 - body.size()));
  }
  return body;
}

std::optional<std::string> header(WebKitURISchemeRequest* request, const char* name) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  if (!value) return std::nullopt;
  return std::string(value);
}

// One page call of a host command: the gate decides, the command runs on this (UI) thread.
SchemeAnswer invoke_answer(WebKitURISchemeRequest* request, HostApplication& app) {
  InvokeRequest call;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  call.method = method ? method : "";
  call.origin = header(request, "Origin");
  if (auto label = app.label_of(webkit_uri_scheme_request_get_web_view(request)))
    call.window_label = *label;
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  GCharPtr command(raw_path ? g_uri_unescape_string(raw_path, nullptr) : nullptr);
  call.command = command ? command.get() : "";
  while (!call.command.empty() && call.command.front() == '/') call.command.erase(0, 1);
  if (host_of(request) != kHost) call.method.clear();  // not the channel: the gate refuses

  // Decided before the body is read: a refused call costs nothing however much it sends.
  auto handler = admit(app, app.commands(), call);
  Result<Json> result = handler ? run_admitted(app, **handler, call.command, read_body(request))
                                : Result<Json>(std::unexpected(handler.error()));
  SchemeAnswer answer = result ? SchemeAnswer{200, "application/json", result->dump(), {}}
                               : plain(400, result.error().message);
  // Only the calling page may read the answer.
  if (call.origin) {
    answer.headers.emplace_back("Access-Control-Allow-Origin", *call.origin);
    answer.headers.emplace_back("Vary", "Origin");
  }
  answer.headers.emplace_back("Cache-Control", "no-store");
  return answer;
}

// Every request is finished exactly once, also when building the answer failed.
template <SchemeAnswer (*Answer)(WebKitURISchemeRequest*, HostApplication&)>
void serve(WebKitURISchemeRequest* request, gpointer data) {
  guarded([&] {
    SchemeAnswer failed{500, "text/plain; charset=utf-8", "internal error", {}};
    finish(request, guarded(std::move(failed),
                            [&] { return Answer(request, *static_cast<HostApplication*>(data)); }));
  });
}

}  // namespace

void register_schemes(WebKitWebContext* context, HostApplication& app) {
  webkit_web_context_register_uri_scheme(context, kAssetScheme, serve<asset_answer>, &app, nullptr);
  webkit_web_context_register_uri_scheme(context, kChannelScheme, serve<invoke_answer>, &app,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const char* scheme : {kAssetScheme, kChannelScheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
}

}  // namespace quellora::platform::gtk
