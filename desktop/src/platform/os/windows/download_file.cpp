#include "platform/os/download_file.hpp"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/os/error_text.hpp"

namespace quellora::platform::os {

namespace {

std::unexpected<base::Error> last_failure(std::string_view what) {
  return base::fail(std::string(what) + ": " +
                    error_text(static_cast<int>(::GetLastError())).message);
}

// The file's identity on its volume, as two opens of one file report it alike.
struct Identity {
  DWORD volume = 0;
  DWORD high = 0;
  DWORD low = 0;
  bool operator==(const Identity&) const = default;
};

std::optional<Identity> identity_of(HANDLE handle, std::uint64_t* size = nullptr) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
  if (size) *size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return Identity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

}  // namespace

struct DownloadFile::State {
  ~State() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
  std::filesystem::path path;
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool sealed = false;  // the handle only reads, and cannot remove the file
  Identity identity;    // the file written, once sealed
  bool kept = false;
};

DownloadFile::DownloadFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
DownloadFile::DownloadFile(DownloadFile&& other) noexcept = default;

DownloadFile::~DownloadFile() {
  if (!state_ || state_->kept) return;
  // Removed through its own handle: whoever else took the name meanwhile keeps it.
  FILE_DISPOSITION_INFO remove{TRUE};
  if (!state_->sealed) {
    (void)::SetFileInformationByHandle(state_->handle, FileDispositionInfo, &remove, sizeof remove);
    return;
  }
  // A sealed handle cannot remove: the name is opened for that once it is closed, and only
  // the file that was written goes.
  ::CloseHandle(std::exchange(state_->handle, INVALID_HANDLE_VALUE));
  const HANDLE named = ::CreateFileW(state_->path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (named == INVALID_HANDLE_VALUE) return;  // held by someone else: a leftover for later
  if (identity_of(named) == state_->identity)
    (void)::SetFileInformationByHandle(named, FileDispositionInfo, &remove, sizeof remove);
  ::CloseHandle(named);
}

// The per-user folders are the user's alone by their inherited permissions; what is left is
// to refuse a link in the folder's place.
base::Result<void> DownloadFile::make_private_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return base::fail("cannot create the download folder: " + error_text(error).message);
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_failure("cannot open the download folder");
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return base::fail("the download folder is not this user's");
  return {};
}

base::Result<std::optional<DownloadFile>> DownloadFile::create(const std::filesystem::path& folder,
                                                               std::string_view name) {
  const std::filesystem::path path = folder / std::filesystem::path(std::string(name));
  // Others may read it, never write, rename or remove it while it is open: on Windows the
  // tampering the Linux side watches for cannot happen at all.
  const HANDLE handle = ::CreateFileW(
      path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
      FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return std::nullopt;
    return last_failure("cannot create the download file");
  }
  auto state = std::make_unique<State>();
  state->path = path;
  state->handle = handle;
  return DownloadFile(std::move(state));
}

// A live download holds its file open without sharing removal, so only a leftover goes.
void DownloadFile::remove_if_abandoned(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
    return;
  (void)::DeleteFileW(path.c_str());
}

const std::filesystem::path& DownloadFile::path() const { return state_->path; }

base::Result<void> DownloadFile::write(std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!::WriteFile(state_->handle, bytes.data(), size, &written, nullptr))
      return last_failure("cannot write the download file");
    bytes = bytes.subspan(written);
  }
  return {};
}

base::Result<void> DownloadFile::finish() {
  if (!::FlushFileBuffers(state_->handle)) return last_failure("cannot flush the download file");
  return {};
}

// Windows cannot narrow what a handle shares, and an installer that denies writes while it
// reads cannot open a file that is open for writing: the writable handle closes and a
// read-only one opens in its place, sharing reading alone. Someone may slip in between; the
// file must be the one written, and everything judged afterwards is read through the new
// handle, which nobody can change from then on.
base::Result<void> DownloadFile::seal() {
  if (state_->sealed) return {};
  const auto written = identity_of(state_->handle);
  if (!written) return last_failure("cannot read the download file");
  ::CloseHandle(std::exchange(state_->handle, INVALID_HANDLE_VALUE));
  const HANDLE handle =
      ::CreateFileW(state_->path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // The file can no longer be removed through a handle of ours: as a leftover it goes later.
    state_->kept = true;
    return last_failure("cannot reopen the download file");
  }
  state_->handle = handle;
  state_->sealed = true;
  state_->identity = *written;
  if (identity_of(handle) != written) return base::fail("another program touched the download");
  return {};
}

std::intptr_t DownloadFile::native_handle() const {
  return reinterpret_cast<std::intptr_t>(state_->handle);
}

base::Result<std::size_t> DownloadFile::read_at(std::uint64_t offset,
                                                std::span<std::byte> into) const {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const auto size = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 30));
  if (::ReadFile(state_->handle, into.data(), size, &got, &where)) return got;
  if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
  return last_failure("cannot read the download file");
}

bool DownloadFile::intact(std::uint64_t size) {
  std::uint64_t held_size = 0;
  const auto mine = identity_of(state_->handle, &held_size);
  if (!mine || held_size != size) return false;
  // Resolved as the installer resolves it: a folder on the way swapped for another shows here.
  const HANDLE named = ::CreateFileW(state_->path.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  const auto theirs = identity_of(named);
  ::CloseHandle(named);
  return theirs && *theirs == *mine;
}

void DownloadFile::handed_over() {}

// Renamed through its own handle, so that nobody can slip another file in between; the handle
// is then flushed, which on Windows stands for flushing the folder.
base::Result<void> DownloadFile::replace(const std::filesystem::path& target) {
  TRY(finish());
  const std::wstring& name = target.native();
  std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(rename->FileName, name.data(), name.size() * sizeof(wchar_t));
  if (!::SetFileInformationByHandle(state_->handle, FileRenameInfo, rename,
                                    static_cast<DWORD>(buffer.size())))
    return last_failure("cannot move the update into place");
  state_->kept = true;
  (void)::FlushFileBuffers(state_->handle);  // a failure here changes nothing now
  return {};
}

}  // namespace quellora::platform::os
