#include "platform/os/file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "platform/os/posix/unique_fd.hpp"
#include "platform/os/error_text.hpp"

namespace quellora::platform::os {

namespace {

using base::Result;

int fd_of(const File& file) { return static_cast<int>(file.native()); }

int fsync_retrying(int fd) {
  int rc;
  do rc = ::fsync(fd);
  while (rc != 0 && errno == EINTR);
  return rc;
}

// Flushes the folder holding `path`, so that a rename in it survives a power cut. Some file
// systems cannot flush a folder; the rename has then done all it can.
Result<void> flush_folder_of(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  posix::UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return failure(errno);
  if (fsync_retrying(dir.get()) != 0 && errno != EINVAL && errno != ENOTSUP) return failure(errno);
  return {};
}

}  // namespace

File::File(File&& other) noexcept : native_(std::exchange(other.native_, kNone)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (native_ != kNone) ::close(static_cast<int>(native_));
    native_ = std::exchange(other.native_, kNone);
  }
  return *this;
}

File::~File() {
  if (native_ != kNone) ::close(static_cast<int>(native_));
}

Result<void> File::close() {
  const int rc = ::close(static_cast<int>(std::exchange(native_, kNone)));
  if (rc != 0) return failure(errno);
  return {};
}

Result<std::optional<File>> create_new(const std::filesystem::path& path, Readers readers) {
  const mode_t mode = readers == Readers::everyone ? 0644 : 0600;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd >= 0) return File(fd);
  if (errno == EEXIST) return std::nullopt;
  return failure(errno);
}

Result<void> write_all(const File& file, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_of(file), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return failure(errno);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

Result<void> flush(const File& file) {
  if (fsync_retrying(fd_of(file)) != 0) return failure(errno);
  return {};
}

Result<std::size_t> read_at(const File& file, std::uint64_t offset, std::span<std::byte> into) {
  for (;;) {
    const ssize_t got = ::pread(fd_of(file), into.data(), into.size(), static_cast<off_t>(offset));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return failure(errno);
  }
}

Result<File> open_sequential(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure(errno);
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);  // only advice
  return File(fd);
}

Result<void> replace_durably(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return failure(errno);
  return flush_folder_of(to);
}

Result<bool> rename_without_replacing(const std::filesystem::path& from,
                                      const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return failure(errno);
  // The file system cannot refuse to replace (NFS, many FUSE file systems): claim the name
  // with a new empty file first, then rename over that claim, which is ours alone. The caller
  // keeps other writers of the folder away meanwhile.
  posix::UniqueFd claim(
      ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!claim) {
    if (errno == EEXIST) return false;
    return failure(errno);
  }
  if (::rename(from.c_str(), to.c_str()) != 0) {
    const int error = errno;
    ::unlink(to.c_str());
    return failure(error);
  }
  return true;
}

Result<void> remove_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return failure(errno);
  return {};
}

Result<PathKind> path_kind(const std::filesystem::path& path) {
  using Kind = PathKind::Kind;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return PathKind{};
    return failure(errno);
  }
  if (S_ISDIR(info.st_mode)) return PathKind{Kind::folder, 0};
  if (S_ISREG(info.st_mode)) return PathKind{Kind::file, static_cast<std::uintmax_t>(info.st_size)};
  return PathKind{Kind::other, 0};
}

FileRead read_regular_file(const std::filesystem::path& path, std::uintmax_t max_bytes) {
  using Outcome = FileRead::Outcome;
  const auto failed = [](int code) { return FileRead{Outcome::failed, {}, error_text(code)}; };
  // O_NONBLOCK: opening a named pipe would otherwise wait for a writer for ever.
  posix::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file) {
    if (errno == ENOENT || errno == ENOTDIR) return {Outcome::missing, {}, {}};
    // A link at the name, or a device or socket that cannot be opened, is no regular file.
    if (errno == ELOOP || errno == ENXIO || errno == ENODEV) return {Outcome::foreign, {}, {}};
    return failed(errno);
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return failed(errno);
  if (!S_ISREG(info.st_mode)) return {Outcome::foreign, {}, {}};
  if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) return {Outcome::too_large, {}, {}};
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
      return {Outcome::too_large, {}, {}};
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return {Outcome::read, std::move(bytes), {}};
}

Result<std::optional<File>> lock_exclusive(const std::filesystem::path& path,
                                           std::chrono::milliseconds patience) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return failure(errno);
  File file(fd);
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return failure(errno);
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return file;
}

Result<bool> try_lock(const File& file) {
  for (;;) {
    if (::flock(fd_of(file), LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EWOULDBLOCK) return false;
    if (errno != EINTR) return failure(errno);
  }
}

}  // namespace quellora::platform::os
