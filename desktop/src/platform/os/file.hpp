#pragma once
// The files the core keeps: made new without following a link, written and flushed, read back
// with a size limit, renamed in one step and locked between running copies of the program.
// Paths are std::filesystem paths; a failure carries the operating system's text.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace quellora::platform::os {

// An open file, closed when the value goes: a descriptor on Linux, a HANDLE on Windows. Both
// fit the integer, and both systems use -1 for none.
class File {
 public:
  using Native = std::intptr_t;
  static constexpr Native kNone = -1;

  File() = default;
  explicit File(Native native) : native_(native) {}
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  explicit operator bool() const { return native_ != kNone; }
  Native native() const { return native_; }
  // Closes now and reports the outcome (a late write error can surface here).
  base::Result<void> close();

 private:
  Native native_ = kNone;
};

// Who may read a new file besides its owner (where the system has such modes).
enum class Readers { everyone, owner };

// Makes `path` as a new, empty file open for reading and writing, never through a link.
// Nothing when anything already stands at the name (a file, a folder, a link).
base::Result<std::optional<File>> create_new(const std::filesystem::path& path,
                                             Readers readers = Readers::everyone);

base::Result<void> write_all(const File& file, std::span<const std::byte> bytes);
inline base::Result<void> write_all(const File& file, std::string_view bytes) {
  return write_all(file, std::as_bytes(std::span(bytes.data(), bytes.size())));
}
// Waits until what was written is on the disk.
base::Result<void> flush(const File& file);
// Reads from `offset` without moving the file's position; 0 at the end.
base::Result<std::size_t> read_at(const File& file, std::uint64_t offset,
                                  std::span<std::byte> into);

// Opens an existing file for reading, told that it will be read once from start to end.
base::Result<File> open_sequential(const std::filesystem::path& path);

// Renames `from` onto `to` in one step, replacing what is there, and makes the rename itself
// survive a power cut.
base::Result<void> replace_durably(const std::filesystem::path& from,
                                   const std::filesystem::path& to);
// Renames `from` to `to` unless something already stands at `to`: false then, and nothing moved.
base::Result<bool> rename_without_replacing(const std::filesystem::path& from,
                                            const std::filesystem::path& to);

// Removes the file or link at `path` (a link goes, never what it leads to); never a folder.
// Nothing there is no failure.
base::Result<void> remove_file(const std::filesystem::path& path);

// What stands at a path, the path's last part not followed when it is a link.
struct PathKind {
  enum class Kind { missing, file, folder, other } kind = Kind::missing;
  std::uintmax_t size = 0;  // of a file
};
base::Result<PathKind> path_kind(const std::filesystem::path& path);

// A whole regular file read without following a link, without waiting on a pipe, and without
// reading a byte of one larger than the limit.
struct FileRead {
  enum class Outcome {
    read,
    missing,    // nothing at the name
    foreign,    // a link, a folder, a pipe, a device: no regular file
    too_large,  // more than the limit
    failed,     // `error` says why
  } outcome = Outcome::missing;
  std::string bytes;
  base::Error error;
};
FileRead read_regular_file(const std::filesystem::path& path, std::uintmax_t max_bytes);

// Takes the exclusive lock on the file at `path` (made when missing, never through a link),
// held until the file is closed. Waits up to `patience` for another holder to let go: nothing
// if it still holds the lock then.
base::Result<std::optional<File>> lock_exclusive(const std::filesystem::path& path,
                                                 std::chrono::milliseconds patience);
// The same lock on a file already open, without waiting: false while someone else holds it.
base::Result<bool> try_lock(const File& file);

}  // namespace quellora::platform::os
