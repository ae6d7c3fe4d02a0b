#pragma once
// Notices another process touching a downloaded package before the installer has read it.
// A process of the same user can rename, rewrite or relink any file the user owns, even in a
// private folder, so such a change cannot be prevented; it can only be seen. The kernel's
// file events show every open, rename, link and mode change of the file and of its name in
// the folder, whoever makes them. The watch starts on the folder before the file exists, so
// no other process can open it unseen.

#include <filesystem>
#include <string>

#include "base/error.hpp"

namespace quellora::platform::posix {

class TamperWatch {
 public:
  // Watches entry `name` of the folder open as `folder_fd`; call before the entry is created.
  static base::Result<TamperWatch> on_folder(int folder_fd, std::string name);
  TamperWatch(TamperWatch&& other) noexcept;
  TamperWatch& operator=(TamperWatch&&) = delete;
  ~TamperWatch();

  // Adds the created file itself, open as `fd` (by descriptor: a rename cannot redirect it),
  // once it has its final mode: from here on any change of mode or links is someone else's.
  // Our own creation, already reported on the folder, is taken in now, so that the kernel
  // cannot fold someone else's open into it later (it merges an event with the same one
  // right before it).
  base::Result<void> add_file(int fd);
  // Each change of what is expected first judges the events so far by the rules before it.
  // Our own last write is done: from now on a write is someone else's.
  void writes_done() {
    tampered();
    writes_done_ = true;
  }
  // The installer now reads the file: opens are allowed from here on (only for reading, as
  // the file is read-only; making it writable again is a mode change, which is seen).
  void allow_opens() {
    tampered();
    opens_allowed_ = true;
  }
  // Reads the events so far; true once anything foreign happened, and for good.
  bool tampered();

 private:
  TamperWatch(int inotify, int folder_watch, std::string name)
      : inotify_(inotify), folder_watch_(folder_watch), name_(std::move(name)) {}
  void take(int watch, unsigned mask, std::string_view name);

  int inotify_ = -1;
  int folder_watch_ = -1;
  int file_watch_ = -1;
  std::string name_;
  int own_creates_ = 1;  // the creation and its open, as the folder reports them
  int own_opens_ = 1;
  bool writes_done_ = false;
  bool opens_allowed_ = false;
  bool tampered_ = false;
};

}  // namespace quellora::platform::posix
