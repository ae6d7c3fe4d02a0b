/*
 * Answers the requests that pages make on the two custom schemes. register_schemes gives each
 * scheme an instantiation of serve, with the application as user data; serve has asset_answer or
 * command_answer build a ChannelAnswer and passes it to finish. Both builders translate the
 * engine's request through channel_request, and only the command path also reads the request body.
 */
#include "platform/gtk/webkit/schemes.hpp"

#include <libsoup/soup.h>

#include <string>

#include "platform/channel.hpp"
#include "platform/gtk/gobject_ref.hpp"
#include "platform/gtk/guarded_callback.hpp"
#include "platform/gtk/host_application.hpp"
#include "platform/gtk/webkit/scheme_response.hpp"

namespace quellora::platform::gtk {
namespace {

// The engine's request as the channel takes it: method, whole address, engine-set Origin, and
// the window its view belongs to.
ChannelRequest channel_request(WebKitURISchemeRequest* request, HostApplication& app) {
  ChannelRequest plain;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  plain.method = method ? method : "";
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  plain.address = uri ? uri : "";
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr)
    plain.origin = origin;
  if (auto label = app.label_of(webkit_uri_scheme_request_get_web_view(request)))
    plain.window_label = *label;
  return plain;
}

ChannelAnswer asset_answer(WebKitURISchemeRequest* request, HostApplication& app) {
  return answer_asset(app.config(), app.assets(), channel_request(request, app));
}

ChannelAnswer command_answer(WebKitURISchemeRequest* request, HostApplication& app) {
  auto body = GRef<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
  const BodyReader read_body = [&](char* buffer, std::size_t size) -> std::size_t {
    if (!body) return 0;
    const gssize n = g_input_stream_read(body.get(), buffer, size, nullptr, nullptr);
    // The count is 0 at the end of the body and -1 on an error, so the sign is tested before the
    // cast, which would turn -1 into a huge size.
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  };
  return answer_command(app, app.commands(), channel_request(request, app), read_body);
}

// Every request is finished exactly once, also when building the answer failed.
template <ChannelAnswer (*Answer)(WebKitURISchemeRequest*, HostApplication&)>
void serve(WebKitURISchemeRequest* request, gpointer data) {
  // The inner guard turns a failure while answering into the internal error answer; the outer one
  // keeps a failure in finish itself from unwinding into the engine's C code.
  guarded([&] {
    finish(request, guarded(internal_error_answer(),
                            [&] { return Answer(request, *static_cast<HostApplication*>(data)); }));
  });
}

}  // namespace

void register_schemes(WebKitWebContext* context, HostApplication& app) {
  // The application is passed unowned, with no destroy notify, so it must outlive the context's
  // requests.
  webkit_web_context_register_uri_scheme(context, kAssetScheme, serve<asset_answer>, &app, nullptr);
  webkit_web_context_register_uri_scheme(context, kChannelScheme, serve<command_answer>, &app,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const char* scheme : {kAssetScheme, kChannelScheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
}

}  // namespace quellora::platform::gtk
