#include "platform/linux/soup/soup_updater.hpp"

#include <libsoup/soup.h>

#include <array>
#include <cstdlib>
#include <string>

#include "platform/linux/dbus/packagekit.hpp"
#include "platform/linux/gtk/gobject_ref.hpp"
#include "platform/linux/gtk/stop_cancellable.hpp"
#include "platform/linux/gtk/thread_context.hpp"
#include "platform/linux/soup/deadline_cancellable.hpp"
#include "update/package_file.hpp"
#include "update/transport_rule.hpp"

namespace quellora::platform::gtk {

namespace {

constexpr std::string_view kTarget = "linux";
constexpr std::string_view kArch = "x86_64";
constexpr std::size_t kBlock = 64 * 1024;
constexpr int kMaxRedirects = 10;

// One session per call, created with the private context current: libsoup ties a session to
// the thread-default context it was made under.
GRef<SoupSession> new_session(const UpdaterLimits& limits) {
  return GRef<SoupSession>::adopt(soup_session_new_with_options(
      "timeout", static_cast<guint>(limits.io_timeout.count()), "user-agent", "Quellora", nullptr));
}

GRef<SoupMessage> get(const std::string& url, const char* accept) {
  auto message = GRef<SoupMessage>::adopt(soup_message_new("GET", url.c_str()));
  if (message) {
    soup_message_headers_replace(soup_message_get_request_headers(message.get()), "Accept", accept);
    // Redirects are followed here, one by one, so that each address passes the transport rule.
    soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
  }
  return message;
}

bool is_success(guint status) { return status >= 200 && status <= 299; }

// The declared length, when the answer declares one.
std::optional<goffset> declared_length(SoupMessage* message) {
  auto* headers = soup_message_get_response_headers(message);
  if (soup_message_headers_get_encoding(headers) != SOUP_ENCODING_CONTENT_LENGTH) return {};
  return soup_message_headers_get_content_length(headers);
}

// Reads the body of an open answer into `sink` block by block, at most `limit` bytes.
template <class Sink>
Result<void> read_body(GInputStream* in, std::size_t limit, GCancellable* cancellable,
                       Sink&& sink) {
  std::array<char, kBlock> block;
  std::size_t total = 0;
  for (;;) {
    const gssize n = g_input_stream_read(in, block.data(), block.size(), cancellable, nullptr);
    if (n < 0) return fail("the download broke off");
    if (n == 0) return {};
    total += static_cast<std::size_t>(n);
    if (total > limit) return fail("the answer is too large");
    if (auto written = sink(std::span(block.data(), static_cast<std::size_t>(n))); !written)
      return written;
  }
}

// Closes the stream (and with it the connection's use) whatever happens.
struct StreamCloser {
  void operator()(GInputStream* in) const {
    g_input_stream_close(in, nullptr, nullptr);
    g_object_unref(in);
  }
};
using StreamPtr = std::unique_ptr<GInputStream, StreamCloser>;

StreamPtr send(SoupSession* session, SoupMessage* message, GCancellable* cancellable) {
  // A failed send is told by the missing stream; the reason is not shown.
  return StreamPtr(soup_session_send(session, message, cancellable, nullptr));
}

bool is_followed_redirect(guint status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Where a redirect leads, resolved against the address that answered it; empty when unreadable.
std::string redirect_target(SoupMessage* message) {
  const char* location =
      soup_message_headers_get_one(soup_message_get_response_headers(message), "Location");
  if (!location) return {};
  g_autoptr(GUri) next = g_uri_parse_relative(soup_message_get_uri(message), location,
                                              static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr);
  if (!next) return {};
  g_autofree char* text = g_uri_to_string(next);
  return text;
}

struct Answer {
  GRef<SoupMessage> message;
  StreamPtr body;
};

// GETs `url`, following redirects while each address is one the site's transport allows.
Result<Answer> fetch(SoupSession* session, const std::string& site, std::string url,
                     const char* accept, GCancellable* cancellable) {
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    if (!update::transport_allowed(site, url)) return fail("refused: not the site's transport");
    auto message = get(url, accept);
    if (!message) return fail("the address is not a URL");
    StreamPtr in = send(session, message.get(), cancellable);
    if (!in) return fail("the site did not answer");
    if (!is_followed_redirect(soup_message_get_status(message.get())))
      return Answer{std::move(message), std::move(in)};
    url = redirect_target(message.get());
    if (url.empty()) return fail("a redirect without a usable address");
  }
  return fail("too many redirects");
}

}  // namespace

Result<UpdaterSettings> updater_settings(const AppConfig& config,
                                         const std::filesystem::path& program) {
  if (config.updater.endpoints.empty()) return fail("no update endpoint");
  const auto key = TRY(update::parse_public_key(config.updater.public_key));
  if (program.empty()) return fail("the program's own file is unknown");

  UpdaterSettings settings;
  settings.endpoint = update::fill_endpoint(config.updater.endpoints.front(), kTarget, kArch,
                                            config.identity.version);
  settings.key = key;
  settings.current_version = config.identity.version;
  settings.program = program;
  settings.deb_folder =
      std::filesystem::path(g_get_user_cache_dir()) / config.identity.identifier / "updates";
#if QUELLORA_TEST_COMMANDS
  // Test builds only: the stall and trickle tests need not wait minutes.
  if (const char* seconds = std::getenv("QUELLORA_TEST_UPDATE_IO_TIMEOUT"))
    settings.limits.io_timeout = std::chrono::seconds(std::max(1, std::atoi(seconds)));
  if (const char* seconds = std::getenv("QUELLORA_TEST_UPDATE_GRACE"))
    settings.limits.pace.grace = std::chrono::seconds(std::max(1, std::atoi(seconds)));
  if (const char* rate = std::getenv("QUELLORA_TEST_UPDATE_FLOOR_RATE"))
    settings.limits.pace.floor_rate = std::max(1LL, std::atoll(rate));
#endif
  return settings;
}

SoupUpdater::SoupUpdater(UpdaterSettings settings, std::stop_token stop)
    : settings_(std::move(settings)),
      rules_(settings_.key, settings_.current_version, update::install_form(settings_.program)),
      place_(update::download_place(rules_.form(), settings_.program, settings_.deb_folder)),
      stop_(std::move(stop)) {}

Result<std::optional<FoundUpdate>> SoupUpdater::check() {
  // What a killed run left behind goes now; a download of a check still running stays.
  update::TempPackage::remove_leftovers(place_.folder, settings_.program.filename().string());

  ThreadContext context;
  const DeadlineCancellable cancel(stop_, settings_.limits.pace.grace);
  const auto session = new_session(settings_.limits);
  auto answer = TRY(fetch(session.get(), settings_.endpoint, settings_.endpoint, "application/json",
                          cancel.get()));

  std::string body;
  TRY(read_body(answer.body.get(), settings_.limits.max_manifest_bytes, cancel.get(),
                [&](std::span<const char> bytes) -> Result<void> {
                  body.append(bytes.data(), bytes.size());
                  return {};
                }));

  auto release =
      TRY(rules_.read_check(static_cast<int>(soup_message_get_status(answer.message.get())), body));
  if (!release) return std::nullopt;
  return FoundUpdate{std::move(release->version), std::move(release->notes),
                     std::move(release->pub_date), std::move(release->url),
                     std::move(release->signature)};
}

Result<void> SoupUpdater::download_and_install(const FoundUpdate& found) {
  // Everything that can be refused before the download is refused first.
  const auto signature = TRY(rules_.admit(found.signature));

  auto file = TRY(download(found.url));

  // Judged from the file as it now is, read through the descriptor it was written with:
  // what is checked is what the file holds, not what went by on the wire.
  update::Prehash prehash;
  TRY(file.read_back([&](std::span<const std::byte> bytes) { prehash.update(bytes); }));
  std::array<std::byte, 24> head{};
  const auto head_size = file.read_head(head).value_or(0);
  TRY(rules_.accept(signature, prehash.finish(), found.version, std::span(head.data(), head_size)));
  if (!file.intact()) return fail("another program touched the download");

  // Past this point the installed program changes; a stop that came in time prevents it.
  if (stop_.stop_requested()) return fail("stopped");
  if (rules_.form() == update::InstallForm::deb) {
    const StopCancellable cancel(stop_);
    return install_with_packagekit(file, settings_.limits.install_deadline, cancel.get());
  }
  return file.replace(settings_.program);
}

Result<update::TempPackage> SoupUpdater::download(const std::string& url) {
  const auto& limits = settings_.limits;
  ThreadContext context;
  DeadlineCancellable cancel(stop_, limits.pace.grace);
  const auto session = new_session(limits);
  auto answer =
      TRY(fetch(session.get(), settings_.endpoint, url, "application/octet-stream", cancel.get()));
  if (!is_success(soup_message_get_status(answer.message.get())))
    return fail("the package is missing");
  const auto length = declared_length(answer.message.get());
  if (length && *length > static_cast<goffset>(limits.max_package_bytes))
    return fail("the package is too large");
  // Now that its length is known, the whole download gets its time.
  cancel.set_limit(update::package_deadline(
      limits.pace, length ? std::optional<std::uint64_t>(*length) : std::nullopt,
      limits.max_package_bytes));

  auto file = TRY(update::TempPackage::create(place_.folder, settings_.program.filename().string(),
                                              place_.suffix, place_.private_folder));
  TRY(read_body(answer.body.get(), limits.max_package_bytes, cancel.get(),
                [&](std::span<const char> bytes) { return file.write(std::as_bytes(bytes)); }));
  TRY(file.finish());
  return file;
}

}  // namespace quellora::platform::gtk
