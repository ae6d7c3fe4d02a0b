#include "queue_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include "utf8.hpp"

namespace quellora::app {

namespace {

using shell::fail;
using shell::Json;
using shell::Result;

std::unexpected<shell::Error> os_error(int code) {
  return fail(std::system_category().message(code) + " (os error " + std::to_string(code) + ")");
}

// Closes a descriptor on every path out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the outcome (a late write error can surface here).
  int release_and_close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

int fsync_retrying(int fd) {
  int rc;
  do rc = ::fsync(fd);
  while (rc != 0 && errno == EINTR);
  return rc;
}

}  // namespace

std::string serialize_record(const Json& record) {
  // Strings reaching the queue are checked to be UTF-8 when they arrive, so the strict handler
  // never meets an invalid one.
  return record.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::strict);
}

std::string serialize_queue(const std::vector<Json>& records) {
  std::string out = "[";
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i != 0) out += ',';
    out += serialize_record(records[i]);
  }
  out += ']';
  return out;
}

std::optional<std::vector<Json>> parse_queue_file(std::string_view bytes) {
  if (!is_valid_utf8(bytes)) return std::nullopt;
  // The JSON reader would skip a byte order mark; a queue file never starts with one.
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  Json value = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (!value.is_array()) return std::nullopt;  // also the discarded value of a parse error
  return std::move(value.get_ref<Json::array_t&>());
}

Result<void> write_queue_file(const std::filesystem::path& folder, std::string_view bytes) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return os_error(ec.value());

  const std::filesystem::path temp = folder / kQueueTempFileName;
  const std::filesystem::path target = folder / kQueueFileName;

  Fd file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (file.get() < 0) return os_error(errno);
  if (auto written = write_all(file.get(), bytes); !written) return written;
  if (fsync_retrying(file.get()) != 0) return os_error(errno);
  if (file.release_and_close() != 0) return os_error(errno);

  if (::rename(temp.c_str(), target.c_str()) != 0) return os_error(errno);

  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return os_error(errno);
  // Some file systems cannot flush a folder; the rename has then done all it can.
  if (fsync_retrying(dir.get()) != 0 && errno != EINVAL && errno != ENOTSUP) return os_error(errno);
  return {};
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace quellora::app
