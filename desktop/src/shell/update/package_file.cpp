/*
 * Keeps a downloaded package in a hidden temporary file until it can take the installed program's
 * place. Bytes go in through write, finish flushes and closes, and replace calls finish itself
 * before renaming. The object owns both descriptor and name, so leaving early closes and deletes
 * the file.
 */
#include "package_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace quellora::update {

namespace {

shell::Result<void> errno_failure(std::string_view what) {
  return shell::fail(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

// The path is normalised first, so /usr/bin/../local/bin/app is judged as /usr/local/bin/app and
// gives single_file.
InstallForm install_form(const std::filesystem::path& program) {
  const auto text = program.lexically_normal().string();
  return text.starts_with("/usr/") && !text.starts_with("/usr/local/") ? InstallForm::deb
                                                                       : InstallForm::single_file;
}

bool has_package_magic(InstallForm form, std::span<const std::byte> head) {
  const std::string_view bytes(reinterpret_cast<const char*>(head.data()), head.size());
  // A head shorter than the magic never matches. The ELF literal is split because \x7fE would
  // parse as one longer hex escape.
  return form == InstallForm::deb ? bytes.starts_with("!<arch>\ndebian-binary")
                                  : bytes.starts_with(
                                        "\x7f"
                                        "ELF");
}

shell::Result<TempPackage> TempPackage::create(const std::filesystem::path& folder,
                                               std::string_view stem, std::string_view suffix) {
  std::string name =
      (folder / ("." + std::string(stem) + "-update-XXXXXX" + std::string(suffix))).string();
  // mkostemps overwrites the six X characters inside name, which then holds the real path; the
  // suffix length tells it where they end.
  const int fd = mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno_failure("cannot create the download file").error());
  return TempPackage(name, fd);
}

TempPackage::TempPackage(TempPackage&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), size_(other.size_), kept_(other.kept_) {
  // The moved-from object must neither close the descriptor nor unlink the file, since the new
  // object now owns both.
  other.fd_ = -1;
  other.kept_ = true;
}

TempPackage::~TempPackage() {
  if (fd_ >= 0) ::close(fd_);
  if (!kept_) ::unlink(path_.c_str());
}

shell::Result<void> TempPackage::write(std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const auto n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return errno_failure("cannot write the download file");
    // The system may accept only part of the span: after 4096 of 10000 bytes, the loop continues
    // with the remaining 5904.
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    size_ += static_cast<std::size_t>(n);
  }
  return {};
}

shell::Result<void> TempPackage::finish() {
  if (fd_ < 0) return {};
  const bool synced = ::fsync(fd_) == 0;
  const bool closed = ::close(fd_) == 0;
  // Cleared even when flushing failed, so the destructor cannot close a number that may since have
  // been reused.
  fd_ = -1;
  if (!synced || !closed) return errno_failure("cannot flush the download file");
  return {};
}

shell::Result<std::size_t> TempPackage::read_head(std::span<std::byte> into) const {
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno_failure("cannot read the download file").error());
  const auto n = ::pread(fd, into.data(), into.size(), 0);
  ::close(fd);
  if (n < 0) return std::unexpected(errno_failure("cannot read the download file").error());
  return static_cast<std::size_t>(n);
}

shell::Result<void> TempPackage::replace(const std::filesystem::path& target) {
  if (auto done = finish(); !done) return done;
  // Keep the installed file's permissions (plus the executable bits).
  struct stat installed {};
  // An installed mode of 0644 becomes 0755; when stat fails, as for a missing target, 0755 is
  // used.
  const mode_t mode =
      ::stat(target.c_str(), &installed) == 0 ? (installed.st_mode & 07777) | 0111 : 0755;
  if (::chmod(path_.c_str(), mode) != 0) return errno_failure("cannot make the update executable");
  // rename cannot cross filesystems, so the temporary file must sit on the target's. Until it
  // succeeds, the old program stays untouched.
  if (::rename(path_.c_str(), target.c_str()) != 0)
    return errno_failure("cannot move the update into place");
  kept_ = true;
  // The rename is durable once the folder is flushed; a failure here changes nothing now.
  if (const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace quellora::update
