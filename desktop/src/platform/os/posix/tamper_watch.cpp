#include "platform/os/posix/tamper_watch.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace quellora::platform::posix {

namespace {

constexpr std::uint32_t kFolderEvents =
    IN_CREATE | IN_OPEN | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_MOVE_SELF | IN_DELETE_SELF;
constexpr std::uint32_t kFileEvents =
    IN_OPEN | IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;

std::string by_descriptor(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

base::Result<TamperWatch> TamperWatch::on_folder(int folder_fd, std::string name) {
  const int inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify < 0) return base::fail("cannot watch the download folder");
  const int watch =
      ::inotify_add_watch(inotify, by_descriptor(folder_fd).c_str(), kFolderEvents | IN_ONLYDIR);
  if (watch < 0) {
    ::close(inotify);
    return base::fail("cannot watch the download folder");
  }
  return TamperWatch(inotify, watch, std::move(name));
}

TamperWatch::TamperWatch(TamperWatch&& other) noexcept
    : inotify_(other.inotify_),
      folder_watch_(other.folder_watch_),
      file_watch_(other.file_watch_),
      name_(std::move(other.name_)),
      own_creates_(other.own_creates_),
      own_opens_(other.own_opens_),
      writes_done_(other.writes_done_),
      opens_allowed_(other.opens_allowed_),
      tampered_(other.tampered_) {
  other.inotify_ = -1;
}

TamperWatch::~TamperWatch() {
  if (inotify_ >= 0) ::close(inotify_);
}

base::Result<void> TamperWatch::add_file(int fd) {
  tampered();
  file_watch_ = ::inotify_add_watch(inotify_, by_descriptor(fd).c_str(), kFileEvents);
  if (file_watch_ < 0) return base::fail("cannot watch the download file");
  return {};
}

void TamperWatch::take(int watch, unsigned mask, std::string_view name) {
  if (mask & IN_Q_OVERFLOW) {
    tampered_ = true;  // events were lost: nothing can be vouched for
    return;
  }
  if (watch == folder_watch_) {
    if (mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED | IN_UNMOUNT)) {
      tampered_ = true;
      return;
    }
    if (name != name_) return;  // another file of the folder (a second check's)
    if (mask & IN_CREATE) {
      tampered_ |= own_creates_-- <= 0;
    } else if (mask & IN_OPEN) {
      tampered_ |= own_opens_-- <= 0 && !opens_allowed_;
    } else {
      tampered_ = true;  // renamed away, renamed over, deleted
    }
    return;
  }
  if (watch != file_watch_) return;
  if (mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED | IN_UNMOUNT)) {
    tampered_ = true;
  } else if (mask & IN_ATTRIB) {
    tampered_ = true;  // a mode change or a new link
  } else if (mask & IN_MODIFY) {
    tampered_ |= writes_done_;
  } else if (mask & IN_OPEN) {
    tampered_ |= !opens_allowed_;
  }
}

bool TamperWatch::tampered() {
  alignas(inotify_event) std::array<char, 16 * 1024> buffer;
  for (;;) {
    const auto n = ::read(inotify_, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0 && errno != EAGAIN) tampered_ = true;
      break;
    }
    for (std::size_t at = 0; at < static_cast<std::size_t>(n);) {
      inotify_event event;
      std::memcpy(&event, buffer.data() + at, sizeof event);
      const char* name = buffer.data() + at + sizeof event;
      take(event.wd, event.mask, event.len ? std::string_view(name) : std::string_view());
      at += sizeof event + event.len;
    }
  }
  return tampered_;
}

}  // namespace quellora::platform::posix
