#pragma once
// A downloaded package on its way to the installer: a new file of this user's own, in a folder
// no one else may enter, that reaches the installer exactly as written. It is read back through
// its own handle, never by its name; while it lives it holds a lock, which tells a live
// download from a killed run's leftover; and it is removed unless it was moved into place.
//
// A process of the same user can rename, rewrite or relink any file the user owns, so on
// Linux such a change cannot be prevented, only seen: `intact` tells whether anyone else
// opened, changed, renamed or relinked the file since it was made. On Windows nobody else may
// even open the file for writing, renaming or removing while it is open.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "base/error.hpp"

namespace quellora::platform::os {

class DownloadFile {
 public:
  // Makes `folder` when missing, and makes sure it is a real folder of this user that no one
  // else may enter (an older one made with the usual mode is narrowed).
  static base::Result<void> make_private_folder(const std::filesystem::path& folder);
  // Makes `name` new in `folder`, readable and writable through this value alone; nothing when
  // the name is taken.
  static base::Result<std::optional<DownloadFile>> create(const std::filesystem::path& folder,
                                                          std::string_view name);
  // Removes the file at `path` when it is a download file of this user that no live download
  // holds (a killed run's leftover); leaves anything else alone.
  static void remove_if_abandoned(const std::filesystem::path& path);

  DownloadFile(DownloadFile&& other) noexcept;
  DownloadFile& operator=(DownloadFile&&) = delete;
  ~DownloadFile();

  const std::filesystem::path& path() const;
  base::Result<void> write(std::span<const std::byte> bytes);
  // Flushes the bytes to disk; from here on any write is foreign.
  base::Result<void> finish();
  // Once finished, for a file another program reads by its name: on Windows the writable
  // handle gives way to a read-only one that still denies everyone else writing, renaming and
  // removing (an installer that opens the file only to read, denying writes, can then share
  // it), and the file must still be the one written; on Linux the watch goes on as it was.
  // Whatever is checked afterwards is read through the new handle.
  base::Result<void> seal();
  // The open file as the system knows it (a HANDLE on Windows, a descriptor on Linux), for
  // passing it on to the installer's process, which then holds the file as this one does.
  std::intptr_t native_handle() const;
  // Reads from `offset` through the file's own handle; 0 at the end.
  base::Result<std::size_t> read_at(std::uint64_t offset, std::span<std::byte> into) const;
  // True while nobody else has touched the file, it holds the `size` bytes written, and its
  // path still leads to it (a folder above swapped for another shows here).
  bool intact(std::uint64_t size);
  // The installer reads the file by its path from now on: its opens are not tampering.
  void handed_over();
  // Makes the file executable (keeping the permissions of what it replaces) and renames it
  // over `target` in one step that survives a power cut. It then belongs to `target`.
  base::Result<void> replace(const std::filesystem::path& target);

 private:
  struct State;
  explicit DownloadFile(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace quellora::platform::os
