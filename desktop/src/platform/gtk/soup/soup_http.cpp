#include "platform/gtk/soup/soup_http.hpp"

#include <libsoup/soup.h>

#include <string>

#include "platform/gtk/gobject_ref.hpp"
#include "platform/gtk/soup/deadline_cancellable.hpp"
#include "platform/gtk/thread_context.hpp"

namespace quellora::platform::gtk {

namespace {

// Closes the stream (and with it the connection's use) whatever happens.
struct StreamCloser {
  void operator()(GInputStream* in) const {
    g_input_stream_close(in, nullptr, nullptr);
    g_object_unref(in);
  }
};
using StreamPtr = std::unique_ptr<GInputStream, StreamCloser>;

class SoupAnswer : public update::HttpAnswer {
 public:
  SoupAnswer(GRef<SoupMessage> message, StreamPtr body, GCancellable* cancellable)
      : message_(std::move(message)), body_(std::move(body)), cancellable_(cancellable) {}

  int status() const override { return static_cast<int>(soup_message_get_status(message_.get())); }

  std::string redirect_target() const override {
    const char* location =
        soup_message_headers_get_one(soup_message_get_response_headers(message_.get()), "Location");
    if (!location) return {};
    g_autoptr(GUri) next =
        g_uri_parse_relative(soup_message_get_uri(message_.get()), location,
                             static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr);
    if (!next) return {};
    g_autofree char* text = g_uri_to_string(next);
    return text;
  }

  std::optional<std::uint64_t> declared_length() const override {
    auto* headers = soup_message_get_response_headers(message_.get());
    if (soup_message_headers_get_encoding(headers) != SOUP_ENCODING_CONTENT_LENGTH) return {};
    return static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
  }

  Result<std::size_t> read(std::span<std::byte> into) override {
    const gssize n =
        g_input_stream_read(body_.get(), into.data(), into.size(), cancellable_, nullptr);
    if (n < 0) return fail("the download broke off");
    return static_cast<std::size_t>(n);
  }

 private:
  GRef<SoupMessage> message_;
  StreamPtr body_;
  GCancellable* cancellable_;  // the transfer's, which outlives its answers
};

class SoupTransfer : public update::HttpTransfer {
 public:
  SoupTransfer(std::chrono::seconds io_timeout, const std::string& user_agent, std::stop_token stop,
               std::chrono::steady_clock::duration limit)
      : cancel_(std::move(stop), limit),
        // Created with the private context current: libsoup ties a session to the
        // thread-default context it was made under.
        session_(GRef<SoupSession>::adopt(
            soup_session_new_with_options("timeout", static_cast<guint>(io_timeout.count()),
                                          "user-agent", user_agent.c_str(), nullptr))) {}

  Result<std::unique_ptr<update::HttpAnswer>> get(const std::string& url,
                                                  std::string_view accept) override {
    auto message = GRef<SoupMessage>::adopt(soup_message_new("GET", url.c_str()));
    if (!message) return fail("the address is not a URL");
    soup_message_headers_replace(soup_message_get_request_headers(message.get()), "Accept",
                                 std::string(accept).c_str());
    // Redirects are the updater's to follow, one by one, so that each address passes the
    // transport rule.
    soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
    // A failed send is told by the missing stream; the reason is not shown.
    StreamPtr in(soup_session_send(session_.get(), message.get(), cancel_.get(), nullptr));
    if (!in) return fail("the site did not answer");
    return std::make_unique<SoupAnswer>(std::move(message), std::move(in), cancel_.get());
  }

  void set_limit(std::chrono::steady_clock::duration limit) override { cancel_.set_limit(limit); }

 private:
  ThreadContext context_;  // declared first: current while everything below lives
  DeadlineCancellable cancel_;
  GRef<SoupSession> session_;
};

class SoupHttpClient : public update::HttpClient {
 public:
  SoupHttpClient(std::chrono::seconds io_timeout, std::string user_agent)
      : io_timeout_(io_timeout), user_agent_(std::move(user_agent)) {}
  std::unique_ptr<update::HttpTransfer> transfer(
      std::stop_token stop, std::chrono::steady_clock::duration limit) override {
    return std::make_unique<SoupTransfer>(io_timeout_, user_agent_, std::move(stop), limit);
  }

 private:
  std::chrono::seconds io_timeout_;
  std::string user_agent_;
};

}  // namespace

std::unique_ptr<update::HttpClient> soup_http_client(std::chrono::seconds io_timeout,
                                                     std::string user_agent) {
  return std::make_unique<SoupHttpClient>(io_timeout, std::move(user_agent));
}

}  // namespace quellora::platform::gtk
