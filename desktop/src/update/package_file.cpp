#include "update/package_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <utility>

namespace quellora::update {

namespace {

base::Result<void> errno_failure(std::string_view what) {
  return base::fail(std::string(what) + ": " + std::strerror(errno));
}

constexpr std::size_t kReadBlock = 64 * 1024;

// A descriptor closed unless released.
struct Descriptor {
  explicit Descriptor(int value) : fd(value) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
  int fd;
};

// The download files this process holds now: a second check never takes them for leftovers.
class LiveFiles {
 public:
  void add(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    paths_.insert(path);
  }
  void remove(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    paths_.erase(path);
  }
  bool contains(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    return paths_.contains(path);
  }

 private:
  std::mutex mutex_;
  std::set<std::filesystem::path> paths_;
};

LiveFiles& live_files() {
  static LiveFiles files;
  return files;
}

std::string random_tag() {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::array<unsigned char, 6> noise{};
  if (::getrandom(noise.data(), noise.size(), 0) != static_cast<ssize_t>(noise.size())) {
    std::random_device device;
    for (auto& c : noise) c = static_cast<unsigned char>(device());
  }
  std::string tag;
  for (const unsigned char c : noise) tag += kAlphabet[c % kAlphabet.size()];
  return tag;
}

// The folder must be a folder of this user that nobody else may enter; an older one made
// with the usual mode is narrowed.
base::Result<void> make_private(int dir) {
  struct stat st {};
  if (::fstat(dir, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return base::fail("the download folder is not this user's");
  if ((st.st_mode & 077) != 0 && ::fchmod(dir, 0700) != 0)
    return errno_failure("cannot make the download folder private");
  return {};
}

}  // namespace

base::Result<TempPackage> TempPackage::create(const std::filesystem::path& folder,
                                              std::string_view stem, std::string_view suffix,
                                              bool private_folder) {
  if (private_folder) {
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
      return std::unexpected(errno_failure("cannot create the download folder").error());
  }
  // The folder itself, not a link someone put in its place; everything below goes through it.
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.fd < 0) return std::unexpected(errno_failure("cannot open the download folder").error());
  if (private_folder) TRY(make_private(dir.fd));

  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "." + std::string(stem) + "-update-" + random_tag() + std::string(suffix);
    // Watched before it exists: nobody can open it unseen.
    auto watch = TRY(TamperWatch::on_folder(dir.fd, name));
    Descriptor file(
        ::openat(dir.fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.fd < 0 && errno == EEXIST) continue;
    if (file.fd < 0)
      return std::unexpected(errno_failure("cannot create the download file").error());
    if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0)
      return std::unexpected(errno_failure("cannot lock the download file").error());
    // Read-only for every later open; our own descriptor still writes.
    if (::fchmod(file.fd, 0400) != 0)
      return std::unexpected(errno_failure("cannot protect the download file").error());
    TRY(watch.add_file(file.fd));
    auto path = folder / name;
    live_files().add(path);
    return TempPackage(std::move(path), dir.release(), file.release(), std::move(watch));
  }
  return base::fail("cannot create the download file");
}

void TempPackage::remove_leftovers(const std::filesystem::path& folder, std::string_view stem) {
  const std::string prefix = "." + std::string(stem) + "-update-";
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(folder, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const auto& path = it->path();
    if (!path.filename().string().starts_with(prefix) || live_files().contains(path)) continue;
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat held {};
    // A live download of another process holds its lock; a killed run's file holds none.
    if (file.fd < 0 || ::fstat(file.fd, &held) != 0 || !S_ISREG(held.st_mode) ||
        held.st_uid != ::geteuid() || ::flock(file.fd, LOCK_EX | LOCK_NB) != 0)
      continue;
    struct stat named {};
    if (::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
      ::unlink(path.c_str());
  }
}

TempPackage::TempPackage(TempPackage&& other) noexcept
    : path_(std::move(other.path_)),
      folder_fd_(other.folder_fd_),
      fd_(other.fd_),
      watch_(std::move(other.watch_)),
      size_(other.size_),
      changed_(other.changed_),
      finished_(other.finished_),
      kept_(other.kept_) {
  other.folder_fd_ = -1;
  other.fd_ = -1;
  other.kept_ = true;
}

TempPackage::~TempPackage() {
  if (!kept_) {
    // Whatever now has the name goes: it is ours, in our folder, and of no further use.
    (void)::unlinkat(folder_fd_, path_.filename().c_str(), 0);
    live_files().remove(path_);
  }
  if (fd_ >= 0) ::close(fd_);
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

base::Result<void> TempPackage::write(std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const auto n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return errno_failure("cannot write the download file");
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    size_ += static_cast<std::size_t>(n);
  }
  return {};
}

base::Result<void> TempPackage::finish() {
  if (finished_) return {};
  finished_ = true;
  watch_.writes_done();
  if (::fsync(fd_) != 0) return errno_failure("cannot flush the download file");
  // A write through a mapping shows no event, but moves the change time, which no one can
  // set back.
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return errno_failure("cannot read the download file");
  changed_ = st.st_ctim;
  return {};
}

base::Result<void> TempPackage::read_back(
    const std::function<void(std::span<const std::byte>)>& sink) const {
  std::array<std::byte, kReadBlock> block;
  for (off_t at = 0;;) {
    const auto n = ::pread(fd_, block.data(), block.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno_failure("cannot read the download file");
    if (n == 0) return {};
    sink(std::span(block.data(), static_cast<std::size_t>(n)));
    at += n;
  }
}

base::Result<std::size_t> TempPackage::read_head(std::span<std::byte> into) const {
  const auto n = ::pread(fd_, into.data(), into.size(), 0);
  if (n < 0) return std::unexpected(errno_failure("cannot read the download file").error());
  return static_cast<std::size_t>(n);
}

bool TempPackage::intact() {
  if (watch_.tampered()) return false;
  struct stat mine {
  }, named{};
  if (::fstat(fd_, &mine) != 0 || mine.st_nlink != 1 ||
      static_cast<std::size_t>(mine.st_size) != size_ || mine.st_ctim.tv_sec != changed_.tv_sec ||
      mine.st_ctim.tv_nsec != changed_.tv_nsec)
    return false;
  // Resolved as the installer resolves it: a folder on the way swapped for a link shows here.
  return ::stat(path_.c_str(), &named) == 0 && named.st_dev == mine.st_dev &&
         named.st_ino == mine.st_ino;
}

void TempPackage::handed_over() { watch_.allow_opens(); }

base::Result<void> TempPackage::replace(const std::filesystem::path& target) {
  if (auto done = finish(); !done) return done;
  // Keep the installed file's permissions (plus the executable bits).
  struct stat installed {};
  const mode_t mode =
      ::stat(target.c_str(), &installed) == 0 ? (installed.st_mode & 07777) | 0111 : 0755;
  if (::fchmod(fd_, mode) != 0) return errno_failure("cannot make the update executable");
  if (::renameat(folder_fd_, path_.filename().c_str(), AT_FDCWD, target.c_str()) != 0)
    return errno_failure("cannot move the update into place");
  kept_ = true;
  live_files().remove(path_);
  // The rename is durable once the folder is flushed; a failure here changes nothing now.
  (void)::fsync(folder_fd_);
  return {};
}

}  // namespace quellora::update
