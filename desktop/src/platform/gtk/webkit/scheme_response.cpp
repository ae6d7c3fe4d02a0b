#include "platform/gtk/webkit/scheme_response.hpp"

#include <libsoup/soup.h>

#include "platform/gtk/gobject_ref.hpp"

namespace quellora::platform::gtk {

void finish(WebKitURISchemeRequest* request, ChannelAnswer answer) {
  const gsize length = answer.body.size();
  auto* owned = new std::string(std::move(answer.body));
  GBytesPtr bytes(g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
      owned));
  auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = GRef<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(length)));
  webkit_uri_scheme_response_set_status(response.get(), answer.status, nullptr);
  if (!answer.content_type.empty())
    webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace quellora::platform::gtk
