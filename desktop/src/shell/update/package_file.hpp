#pragma once
// The downloaded package on disk: a temporary file that removes itself unless it was moved
// into place, the check that its bytes are the form we expect, and the one-step replacement
// of the running program's file.

#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>

#include "shell/error.hpp"

namespace quellora::update {

// How this copy of the program was installed, read from where it lives.
enum class InstallForm {
  single_file,  // a user install or a build folder: the file itself is replaced
  deb,          // under /usr (not /usr/local): the system's package installer does the work
};
InstallForm install_form(const std::filesystem::path& program);

// A single-file package is an ELF executable; a .deb is an "ar" archive. A verified package
// of the wrong kind (a mislabelled manifest) must still never be installed.
bool has_package_magic(InstallForm form, std::span<const std::byte> head);

class TempPackage {
 public:
  // Creates an empty private file (mode 0600) in `folder`, named after `stem`, ending in
  // `suffix` (package installers tell a .deb by its name).
  static shell::Result<TempPackage> create(const std::filesystem::path& folder,
                                           std::string_view stem, std::string_view suffix = "");
  TempPackage(TempPackage&& other) noexcept;
  TempPackage& operator=(TempPackage&&) = delete;
  ~TempPackage();

  const std::filesystem::path& path() const { return path_; }
  std::size_t size() const { return size_; }
  shell::Result<void> write(std::span<const std::byte> bytes);
  // Flushes the bytes to disk and closes the file.
  shell::Result<void> finish();
  // Reads the first bytes back (for the magic check).
  shell::Result<std::size_t> read_head(std::span<std::byte> into) const;
  // Makes the file executable and renames it over `target` in one step, then flushes the
  // folder. After success the file belongs to `target` and is no longer removed.
  shell::Result<void> replace(const std::filesystem::path& target);

 private:
  TempPackage(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::filesystem::path path_;
  int fd_ = -1;
  std::size_t size_ = 0;
  bool kept_ = false;
};

}  // namespace quellora::update
