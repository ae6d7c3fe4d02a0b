#include "platform/os/download_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os/error_text.hpp"
#include "platform/os/posix/tamper_watch.hpp"
#include "platform/os/posix/unique_fd.hpp"

namespace quellora::platform::os {

namespace {

std::unexpected<base::Error> errno_failure(std::string_view what) {
  return base::fail(std::string(what) + ": " + error_text(errno).message);
}

}  // namespace

struct DownloadFile::State {
  std::filesystem::path path;
  posix::UniqueFd folder;  // everything goes through it, never through the folder's name
  posix::UniqueFd file;
  posix::TamperWatch watch;
  timespec changed{};  // the change time once finished
  bool finished = false;
  bool kept = false;
};

DownloadFile::DownloadFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
DownloadFile::DownloadFile(DownloadFile&& other) noexcept = default;

DownloadFile::~DownloadFile() {
  // Whatever now has the name goes: it is ours, in our folder, and of no further use.
  if (state_ && !state_->kept)
    (void)::unlinkat(state_->folder.get(), state_->path.filename().c_str(), 0);
}

base::Result<void> DownloadFile::make_private_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder.parent_path(), error);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return errno_failure("cannot create the download folder");
  // The folder itself, not a link someone put in its place.
  posix::UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir) return errno_failure("cannot open the download folder");
  struct stat st {};
  if (::fstat(dir.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return base::fail("the download folder is not this user's");
  if ((st.st_mode & 077) != 0 && ::fchmod(dir.get(), 0700) != 0)
    return errno_failure("cannot make the download folder private");
  return {};
}

base::Result<std::optional<DownloadFile>> DownloadFile::create(const std::filesystem::path& folder,
                                                               std::string_view name) {
  // The folder itself, not a link someone put in its place; everything below goes through it.
  posix::UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir) return errno_failure("cannot open the download folder");
  const std::string entry(name);
  // Watched before it exists: nobody can open it unseen.
  auto watch = TRY(posix::TamperWatch::on_folder(dir.get(), entry));
  posix::UniqueFd file(
      ::openat(dir.get(), entry.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file && errno == EEXIST) return std::nullopt;
  if (!file) return errno_failure("cannot create the download file");
  auto state = std::make_unique<State>(
      State{folder / entry, std::move(dir), std::move(file), std::move(watch)});
  DownloadFile made(std::move(state));  // removes the file again on any failure below
  if (::flock(made.state_->file.get(), LOCK_EX | LOCK_NB) != 0)
    return errno_failure("cannot lock the download file");
  // Read-only for every later open; our own descriptor still writes.
  if (::fchmod(made.state_->file.get(), 0400) != 0)
    return errno_failure("cannot protect the download file");
  TRY(made.state_->watch.add_file(made.state_->file.get()));
  return made;
}

void DownloadFile::remove_if_abandoned(const std::filesystem::path& path) {
  posix::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat held {};
  // A live download of another process holds its lock; a killed run's file holds none.
  if (!file || ::fstat(file.get(), &held) != 0 || !S_ISREG(held.st_mode) ||
      held.st_uid != ::geteuid() || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
    return;
  struct stat named {};
  if (::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
      named.st_ino == held.st_ino)
    ::unlink(path.c_str());
}

const std::filesystem::path& DownloadFile::path() const { return state_->path; }

base::Result<void> DownloadFile::write(std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const auto n = ::write(state_->file.get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return errno_failure("cannot write the download file");
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

base::Result<void> DownloadFile::finish() {
  if (state_->finished) return {};
  state_->finished = true;
  state_->watch.writes_done();
  if (::fsync(state_->file.get()) != 0) return errno_failure("cannot flush the download file");
  // A write through a mapping shows no event, but moves the change time, which no one can
  // set back.
  struct stat st {};
  if (::fstat(state_->file.get(), &st) != 0) return errno_failure("cannot read the download file");
  state_->changed = st.st_ctim;
  return {};
}

base::Result<std::size_t> DownloadFile::read_at(std::uint64_t offset,
                                                std::span<std::byte> into) const {
  for (;;) {
    const auto n =
        ::pread(state_->file.get(), into.data(), into.size(), static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return errno_failure("cannot read the download file");
  }
}

bool DownloadFile::intact(std::uint64_t size) {
  if (state_->watch.tampered()) return false;
  struct stat mine {
  }, named{};
  if (::fstat(state_->file.get(), &mine) != 0 || mine.st_nlink != 1 ||
      static_cast<std::uint64_t>(mine.st_size) != size ||
      mine.st_ctim.tv_sec != state_->changed.tv_sec ||
      mine.st_ctim.tv_nsec != state_->changed.tv_nsec)
    return false;
  // Resolved as the installer resolves it: a folder on the way swapped for a link shows here.
  return ::stat(state_->path.c_str(), &named) == 0 && named.st_dev == mine.st_dev &&
         named.st_ino == mine.st_ino;
}

base::Result<void> DownloadFile::seal() { return {}; }

std::intptr_t DownloadFile::native_handle() const { return state_->file.get(); }

void DownloadFile::handed_over() { state_->watch.allow_opens(); }

base::Result<void> DownloadFile::replace(const std::filesystem::path& target) {
  TRY(finish());
  // Keep the installed file's permissions (plus the executable bits).
  struct stat installed {};
  const mode_t mode =
      ::stat(target.c_str(), &installed) == 0 ? (installed.st_mode & 07777) | 0111 : 0755;
  if (::fchmod(state_->file.get(), mode) != 0)
    return errno_failure("cannot make the update executable");
  if (::renameat(state_->folder.get(), state_->path.filename().c_str(), AT_FDCWD, target.c_str()) !=
      0)
    return errno_failure("cannot move the update into place");
  state_->kept = true;
  // The rename is durable once the folder is flushed; a failure here changes nothing now.
  (void)::fsync(state_->folder.get());
  return {};
}

}  // namespace quellora::platform::os
