#include "shell/gtk/soup_updater.hpp"

#include <libsoup/soup.h>

#include <array>
#include <cstdlib>
#include <string>

#include "shell/gtk/gobject_ref.hpp"
#include "shell/gtk/packagekit.hpp"
#include "shell/gtk/stop_cancellable.hpp"
#include "shell/gtk/thread_context.hpp"
#include "shell/update/package_file.hpp"
#include "shell/update/release_manifest.hpp"

namespace quellora::shell::gtk {

namespace {

constexpr std::string_view kTarget = "linux";
constexpr std::string_view kArch = "x86_64";
constexpr std::size_t kBlock = 64 * 1024;

std::string_view platform_key(update::InstallForm form) {
  return form == update::InstallForm::deb ? update::kDebPlatform : update::kSingleFilePlatform;
}

// One session per call, created with the private context current: libsoup ties a session to
// the thread-default context it was made under.
GRef<SoupSession> new_session(const UpdaterLimits& limits) {
  return GRef<SoupSession>::adopt(soup_session_new_with_options(
      "timeout", static_cast<guint>(limits.io_timeout.count()), "user-agent", "Quellora", nullptr));
}

GRef<SoupMessage> get(const std::string& url, const char* accept) {
  auto message = GRef<SoupMessage>::adopt(soup_message_new("GET", url.c_str()));
  if (message)
    soup_message_headers_replace(soup_message_get_request_headers(message.get()), "Accept", accept);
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
  // Test builds only: the stall tests need not wait half a minute.
  if (const char* seconds = std::getenv("QUELLORA_TEST_UPDATE_IO_TIMEOUT"))
    settings.limits.io_timeout = std::chrono::seconds(std::max(1, std::atoi(seconds)));
#endif
  return settings;
}

Result<std::optional<FoundUpdate>> SoupUpdater::check() {
  ThreadContext context;
  const StopCancellable cancel(stop_);
  const auto session = new_session(settings_.limits);
  const auto message = get(settings_.endpoint, "application/json");
  if (!message) return fail("the update address is not a URL");
  const StreamPtr in = send(session.get(), message.get(), cancel.get());
  if (!in) return fail("the site did not answer");

  std::string body;
  TRY(read_body(in.get(), settings_.limits.max_manifest_bytes, cancel.get(),
                [&](std::span<const char> bytes) -> Result<void> {
                  body.append(bytes.data(), bytes.size());
                  return {};
                }));

  const auto form = update::install_form(settings_.program);
  auto answer =
      TRY(update::read_check_answer(static_cast<int>(soup_message_get_status(message.get())), body,
                                    platform_key(form), settings_.current_version));
  if (!answer) return std::nullopt;
  auto& release = *answer;
  return FoundUpdate{std::move(release.version), std::move(release.notes),
                     std::move(release.pub_date), std::move(release.url),
                     std::move(release.signature)};
}

Result<void> SoupUpdater::download_and_install(const FoundUpdate& found) {
  // Everything that can be refused before the download is refused first.
  const auto signature = TRY(update::parse_signature(found.signature));
  if (signature.key_id != settings_.key.key_id) return fail("signed by another key");
  if (!signature.prehashed) return fail("legacy signatures are refused");

  const auto form = update::install_form(settings_.program);
  const auto folder =
      form == update::InstallForm::deb ? settings_.deb_folder : settings_.program.parent_path();
  if (form == update::InstallForm::deb) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail("cannot create the download folder");
  }

  ThreadContext context;
  const StopCancellable cancel(stop_);
  const auto session = new_session(settings_.limits);
  const auto message = get(found.url, "application/octet-stream");
  if (!message) return fail("the package address is not a URL");
  const StreamPtr in = send(session.get(), message.get(), cancel.get());
  if (!in) return fail("the package did not arrive");
  if (!is_success(soup_message_get_status(message.get()))) return fail("the package is missing");
  if (const auto length = declared_length(message.get());
      length && *length > static_cast<goffset>(settings_.limits.max_package_bytes))
    return fail("the package is too large");

  auto file = TRY(update::TempPackage::create(folder, settings_.program.filename().string(),
                                              form == update::InstallForm::deb ? ".deb" : ""));
  update::Prehash prehash;
  if (auto read = read_body(in.get(), settings_.limits.max_package_bytes, cancel.get(),
                            [&](std::span<const char> bytes) {
                              prehash.update(std::as_bytes(bytes));
                              return file.write(std::as_bytes(bytes));
                            });
      !read)
    return read;
  if (auto flushed = file.finish(); !flushed) return flushed;

  const auto trusted = TRY(update::verify(settings_.key, signature, prehash.finish()));
  // The signed version must be the offered one: an older signed release offered as new is a
  // rollback, and is refused.
  if (update::trusted_version(trusted) != found.version)
    return fail("the signed version is not the offered one");
  std::array<std::byte, 24> head{};
  const auto head_size = file.read_head(head);
  if (!head_size || !update::has_package_magic(form, std::span(head.data(), *head_size)))
    return fail("the package is not of this install's form");

  // Past this point the installed program changes; a stop that came in time prevents it.
  if (stop_.stop_requested()) return fail("stopped");
  if (form == update::InstallForm::deb)
    return install_with_packagekit(file.path(), settings_.limits.install_deadline, cancel.get());
  return file.replace(settings_.program);
}

}  // namespace quellora::shell::gtk
