#include "platform/os/file.hpp"

#include <windows.h>

#include <algorithm>
#include <thread>
#include <utility>

#include "platform/os/error_text.hpp"

namespace quellora::platform::os {

namespace {

using base::Result;

HANDLE handle_of(const File& file) { return reinterpret_cast<HANDLE>(file.native()); }
File::Native native_of(HANDLE handle) { return reinterpret_cast<File::Native>(handle); }

std::unexpected<base::Error> last_failure() { return failure(static_cast<int>(::GetLastError())); }

bool is_missing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Others may read, write, rename and remove what we hold open, as on Linux.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The most one call moves: ReadFile and WriteFile count in a DWORD.
constexpr std::size_t kMaxTransfer = 1u << 30;

OVERLAPPED at_offset(std::uint64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return where;
}

}  // namespace

File::File(File&& other) noexcept : native_(std::exchange(other.native_, kNone)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (native_ != kNone) ::CloseHandle(reinterpret_cast<HANDLE>(native_));
    native_ = std::exchange(other.native_, kNone);
  }
  return *this;
}

File::~File() {
  if (native_ != kNone) ::CloseHandle(reinterpret_cast<HANDLE>(native_));
}

Result<void> File::close() {
  if (!::CloseHandle(reinterpret_cast<HANDLE>(std::exchange(native_, kNone))))
    return last_failure();
  return {};
}

// Who may read is the folder's business on Windows: the per-user folders are the user's alone.
Result<std::optional<File>> create_new(const std::filesystem::path& path, Readers) {
  // CREATE_NEW never follows a link at the name: it fails because the name is taken.
  const HANDLE handle =
      ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle != INVALID_HANDLE_VALUE) return File(native_of(handle));
  const DWORD error = ::GetLastError();
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return std::nullopt;
  // A folder at the name refuses the creation as access denied.
  if (error == ERROR_ACCESS_DENIED && ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
    return std::nullopt;
  return failure(static_cast<int>(error));
}

Result<void> write_all(const File& file, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(std::min(bytes.size(), kMaxTransfer));
    if (!::WriteFile(handle_of(file), bytes.data(), size, &written, nullptr)) return last_failure();
    bytes = bytes.subspan(written);
  }
  return {};
}

Result<void> flush(const File& file) {
  if (!::FlushFileBuffers(handle_of(file))) return last_failure();
  return {};
}

Result<std::size_t> read_at(const File& file, std::uint64_t offset, std::span<std::byte> into) {
  OVERLAPPED where = at_offset(offset);
  DWORD got = 0;
  const auto size = static_cast<DWORD>(std::min(into.size(), kMaxTransfer));
  if (::ReadFile(handle_of(file), into.data(), size, &got, &where)) return got;
  if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
  return last_failure();
}

Result<File> open_sequential(const std::filesystem::path& path) {
  const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_failure();
  return File(native_of(handle));
}

// Windows cannot flush a folder. MOVEFILE_WRITE_THROUGH takes its place: the call returns only
// once the rename is on the disk.
Result<void> replace_durably(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return last_failure();
  return {};
}

Result<bool> rename_without_replacing(const std::filesystem::path& from,
                                      const std::filesystem::path& to) {
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  const DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
  return failure(static_cast<int>(error));
}

// DeleteFileW removes a link itself and refuses a folder.
Result<void> remove_file(const std::filesystem::path& path) {
  if (!::DeleteFileW(path.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND)
    return last_failure();
  return {};
}

Result<PathKind> path_kind(const std::filesystem::path& path) {
  using Kind = PathKind::Kind;
  // Describes a link itself, not what it leads to.
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info)) {
    if (is_missing(::GetLastError())) return PathKind{};
    return last_failure();
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return PathKind{Kind::other, 0};
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind{Kind::folder, 0};
  const std::uintmax_t size =
      (static_cast<std::uintmax_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return PathKind{Kind::file, size};
}

FileRead read_regular_file(const std::filesystem::path& path, std::uintmax_t max_bytes) {
  using Outcome = FileRead::Outcome;
  const auto failed = [] {
    return FileRead{Outcome::failed, {}, error_text(static_cast<int>(::GetLastError()))};
  };
  // The link itself is opened, never what it leads to; a folder opens too, to be told apart.
  const HANDLE handle =
      ::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    if (is_missing(::GetLastError())) return {Outcome::missing, {}, {}};
    return failed();
  }
  const File file(native_of(handle));
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(handle) != FILE_TYPE_DISK) return {Outcome::foreign, {}, {}};
  if (!::GetFileInformationByHandle(handle, &info)) return failed();
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
    return {Outcome::foreign, {}, {}};
  const std::uintmax_t size =
      (static_cast<std::uintmax_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > max_bytes) return {Outcome::too_large, {}, {}};
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  char chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(handle, chunk, sizeof chunk, &got, nullptr)) return failed();
    if (got == 0) break;
    // The file grew while it was read.
    if (bytes.size() + got > max_bytes) return {Outcome::too_large, {}, {}};
    bytes.append(chunk, got);
  }
  return {Outcome::read, std::move(bytes), {}};
}

Result<std::optional<File>> lock_exclusive(const std::filesystem::path& path,
                                           std::chrono::milliseconds patience) {
  const HANDLE handle =
      ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_failure();
  File file(native_of(handle));
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!TRY(try_lock(file))) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return file;
}

// The whole file's range, held by this handle until it is closed.
Result<bool> try_lock(const File& file) {
  OVERLAPPED whole = at_offset(0);
  if (::LockFileEx(handle_of(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                   MAXDWORD, MAXDWORD, &whole))
    return true;
  if (::GetLastError() == ERROR_LOCK_VIOLATION) return false;
  return last_failure();
}

}  // namespace quellora::platform::os
