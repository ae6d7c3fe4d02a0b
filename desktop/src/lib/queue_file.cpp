#include "lib/queue_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <expected>
#include <limits>
#include <system_error>
#include <thread>

#include "base/json_depth.hpp"
#include "base/utf8.hpp"

namespace quellora::app {

namespace {

using base::fail;
using base::Json;
using base::Result;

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
      return os_failure(errno);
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

std::unexpected<base::Error> os_failure(int code) {
  return fail(std::system_category().message(code) + " (os error " + std::to_string(code) + ")");
}

// Strings reaching the queue are checked to be UTF-8 when they arrive, so the strict handler
// never meets an invalid one.
QueuedRecord::QueuedRecord(Json record)
    : value(std::move(record)),
      text(value.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::strict)) {}

std::string serialize_queue(const std::vector<QueuedRecord>& records) {
  std::size_t size = 2;
  for (const QueuedRecord& record : records) size += record.text.size() + 1;
  std::string bytes;
  bytes.reserve(size);
  bytes += '[';
  for (const QueuedRecord& record : records) {
    if (bytes.size() > 1) bytes += ',';
    bytes += record.text;
  }
  bytes += ']';
  return bytes;
}

std::optional<std::vector<Json>> parse_queue_file(std::string_view bytes) {
  if (!base::is_valid_utf8(bytes)) return std::nullopt;
  // The JSON reader would skip a byte order mark; a queue file never starts with one.
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  if (!base::json_depth_within(bytes)) return std::nullopt;
  Json value = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (!value.is_array()) return std::nullopt;  // also the discarded value of a parse error
  return std::move(value.get_ref<Json::array_t&>());
}

namespace {

// Opens the temporary twin as a new file of our own. Whatever stands at its name (a stale
// temporary file, or a link planted there) is removed first, never written through.
Result<int> create_temp_file(const std::filesystem::path& temp) {
  for (int attempt = 0;; ++attempt) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
    if (errno != EEXIST || attempt > 0) return os_failure(errno);
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return os_failure(errno);
  }
}

}  // namespace

Result<void> write_queue_file(const std::filesystem::path& folder, std::string_view bytes) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return os_failure(ec.value());

  const std::filesystem::path temp = folder / kQueueTempFileName;
  const std::filesystem::path target = folder / kQueueFileName;

  Fd file(TRY(create_temp_file(temp)));
  if (auto written = write_all(file.get(), bytes); !written) return written;
  if (fsync_retrying(file.get()) != 0) return os_failure(errno);
  if (file.release_and_close() != 0) return os_failure(errno);

  if (::rename(temp.c_str(), target.c_str()) != 0) return os_failure(errno);

  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return os_failure(errno);
  // Some file systems cannot flush a folder; the rename has then done all it can.
  if (fsync_retrying(dir.get()) != 0 && errno != EINVAL && errno != ENOTSUP)
    return os_failure(errno);
  return {};
}

namespace {

// What reading a file gave: its bytes, or why there are none.
struct FileRead {
  enum class Outcome { read, missing, foreign, too_large, failed } outcome;
  std::string bytes;
  int error = 0;  // the error number of a failed read
};

// Reads a whole regular file without following a link, without waiting on a pipe, and without
// reading a byte of one larger than `max_bytes`.
FileRead read_regular_file(const std::filesystem::path& path, std::uintmax_t max_bytes) {
  using Outcome = FileRead::Outcome;
  const auto failed = [](int code) { return FileRead{Outcome::failed, {}, code}; };
  // O_NONBLOCK: opening a named pipe would otherwise wait for a writer for ever.
  Fd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {Outcome::missing, {}, 0};
    // A link at the name, or a device or socket that cannot be opened, is no queue file.
    if (errno == ELOOP || errno == ENXIO || errno == ENODEV) return {Outcome::foreign, {}, 0};
    return failed(errno);
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return failed(errno);
  if (!S_ISREG(info.st_mode)) return {Outcome::foreign, {}, 0};
  if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) return {Outcome::too_large, {}, 0};
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failed(errno);
    if (got == 0) break;
    // The file grew while it was read.
    if (bytes.size() + static_cast<std::size_t>(got) > max_bytes)
      return {Outcome::too_large, {}, 0};
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return {Outcome::read, std::move(bytes), 0};
}

}  // namespace

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  FileRead got = read_regular_file(path, std::numeric_limits<std::uintmax_t>::max());
  if (got.outcome != FileRead::Outcome::read) return std::nullopt;
  return std::move(got.bytes);
}

QueueFileContent read_queue_file(const std::filesystem::path& folder, std::uintmax_t max_bytes) {
  using State = QueueFileContent::State;
  using Outcome = FileRead::Outcome;
  const std::filesystem::path path = folder / kQueueFileName;
  // Only content that does not parse, or a file that cannot be a queue, is damage. A file
  // that cannot be read now may be a good one: it is left where it is.
  const auto failed = [](int code) {
    return QueueFileContent{State::failed, {}, os_failure(code).error()};
  };
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0)
    return errno == ENOENT || errno == ENOTDIR ? QueueFileContent{State::missing, {}, {}}
                                               : failed(errno);
  if (S_ISDIR(info.st_mode)) return {State::folder, {}, {}};
  // An empty file holds nothing worth keeping.
  if (S_ISREG(info.st_mode) && info.st_size == 0) return {State::missing, {}, {}};
  FileRead got = read_regular_file(path, max_bytes);
  switch (got.outcome) {
    case Outcome::failed:
      return failed(got.error);
    case Outcome::missing:  // replaced or removed since the look above
      return {State::missing, {}, {}};
    case Outcome::foreign:
    case Outcome::too_large:
      return {State::unusable, {}, {}};
    case Outcome::read:
      break;
  }
  if (got.bytes.empty()) return {State::missing, {}, {}};
  if (!parse_queue_file(got.bytes)) return {State::unusable, {}, {}};
  return {State::loaded, std::move(got.bytes), {}};
}

namespace {

// Renames `from` to `to` unless something already stands at `to`; the error number otherwise.
std::expected<void, int> move_without_replacing(const std::filesystem::path& from,
                                                const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return std::unexpected(errno);
  // The file system cannot refuse to replace (NFS, many FUSE file systems): claim the name
  // with a new empty file first, then rename over that claim, which is ours alone. The queue
  // lock keeps the other copies of the program away meanwhile.
  Fd claim(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (claim.get() < 0) return std::unexpected(errno);
  if (::rename(from.c_str(), to.c_str()) != 0) {
    const int error = errno;
    ::unlink(to.c_str());
    return std::unexpected(error);
  }
  return {};
}

}  // namespace

Result<void> keep_damaged_queue_file(const std::filesystem::path& folder) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char date[40];
  const std::size_t length = std::strftime(date, sizeof date, "%Y%m%dT%H%M%S", &utc);
  std::snprintf(date + length, sizeof date - length, ".%03dZ", static_cast<int>(millis));
  const std::filesystem::path source = folder / kQueueFileName;
  const std::string base = (folder / kDamagedQueuePrefix).string() + date;
  // Copies within one millisecond get a counter; an existing copy is never replaced.
  for (int n = 1;; ++n) {
    const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
    const auto moved = move_without_replacing(source, name);
    if (moved) break;
    if (moved.error() != EEXIST || n >= 100) return os_failure(moved.error());
  }

  std::vector<std::filesystem::path> copies;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().filename().string().starts_with(kDamagedQueuePrefix))
      copies.push_back(entry.path());
  // The dated names sort oldest first.
  std::ranges::sort(copies);
  for (std::size_t i = 0; i + kDamagedCopiesKept < copies.size(); ++i)
    std::filesystem::remove_all(copies[i], ec);  // a link goes, never what it points to
  return {};
}

Result<QueueFileLock> QueueFileLock::acquire(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kQueueLockFileName;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return os_failure(errno);
  QueueFileLock lock(fd);
  // Another copy holds the lock only across one read or write of a small file, which the
  // short wait covers. A copy that holds it longer is stuck or busy with a large file; waiting
  // for it would freeze this one's window, so the command is refused and tried again later.
  const auto deadline = std::chrono::steady_clock::now() + kQueueLockPatience;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return os_failure(errno);
    if (std::chrono::steady_clock::now() >= deadline) return fail(kQueueBusy);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return lock;
}

QueueFileLock::QueueFileLock(QueueFileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

QueueFileLock::~QueueFileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace quellora::app
