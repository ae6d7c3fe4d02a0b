#pragma once
// The queue file on disk: its name, its bytes, the lock that several running copies of the
// program share, the replace-in-one-step write, and the copies kept of a damaged file.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/json.hpp"
#include "platform/os/file.hpp"

namespace quellora::app {

inline constexpr const char* kQueueFileName = "offline_sadhna_queue.json";
inline constexpr const char* kQueueTempFileName = "offline_sadhna_queue.json.tmp";
// Held by whichever running copy of the program is reading or changing the queue file.
inline constexpr const char* kQueueLockFileName = "offline_sadhna_queue.json.lock";
// A queue file that could not be read is kept under this prefix and a UTC date before it is
// replaced, so that its sittings can still be recovered by hand.
inline constexpr const char* kDamagedQueuePrefix = "offline_sadhna_queue.json.damaged-";
inline constexpr std::size_t kDamagedCopiesKept = 3;

// One held record with its compact JSON text (UTF-8 written as itself), made once when the
// record arrives: every write of the queue file then only joins texts instead of serialising
// the whole queue again.
struct QueuedRecord {
  // For a record whose strings are known to be UTF-8 (read back from the queue file).
  explicit QueuedRecord(base::Json record);
  // For a record from anywhere else: writing its text is the one look at its strings, and
  // fails with "strings must be UTF-8" when one is not.
  static base::Result<QueuedRecord> make(base::Json record);
  base::Json value;
  std::string text;
};

// The queue file's bytes: the records' texts as one compact JSON array, in queue order.
std::string serialize_queue(const std::vector<QueuedRecord>& records);

// The records of a queue file's bytes: valid UTF-8 holding exactly one JSON array (whitespace
// around it allowed) nested no deeper than the JSON bound. Anything else yields nothing.
std::optional<std::vector<base::Json>> parse_queue_file(std::string_view bytes);

// Writes `bytes` to the temporary twin in `folder` (made afresh, never through a link), flushes
// it to the disk and renames it onto the queue file, then flushes the folder so that the rename
// itself survives a power cut. The folder exists already: the lock beside the file needed it. A
// failure carries the operating system's text; the temporary file is then left as it is.
base::Result<void> write_queue_file(const std::filesystem::path& folder, std::string_view bytes);

// Reads a whole regular file without following a link and without waiting on a pipe; nothing
// when it is missing, not a regular file, or cannot be read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// What the queue file holds right now.
struct QueueFileContent {
  enum class State {
    missing,    // no file at all, or an empty one
    loaded,     // `bytes` hold a valid queue, `records` its records
    unchanged,  // the file holds the bytes the caller knows (`known`): nothing read into memory
    unusable,   // not a valid queue: bytes that do not parse, a file larger than any queue, a
                // link, a pipe or another foreign kind of file
    folder,     // a directory stands at the file's name; it is never moved or replaced
    failed,     // the file could not be read (`error`): nothing is known of its content
  };
  State state = State::missing;
  std::string bytes;
  std::vector<base::Json> records;
  std::optional<base::Error> error;
};
// A file larger than `max_bytes` is unusable without a byte of it being read. A file that holds
// exactly `known` (bytes this copy read or wrote, so a valid queue) is not parsed again.
QueueFileContent read_queue_file(const std::filesystem::path& folder, std::uintmax_t max_bytes,
                                 std::string_view known = {});

// Moves an unusable queue file aside under a dated name, then removes the oldest such copies
// beyond the few kept. Fails with the operating system's text when it cannot be moved.
base::Result<void> keep_damaged_queue_file(const std::filesystem::path& folder);

// How long a command waits for another copy of the program to let go of the queue file: no
// more than a frame of the window, since the commands run on the UI thread.
inline constexpr std::chrono::milliseconds kQueueLockPatience{10};
// The rejection when another copy holds the queue file longer; the page offers the sitting
// again later.
inline constexpr const char* kQueueBusy = "the queue file is busy in another copy of the program";

// The inter-process lock beside the queue file, held while alive. Waits no longer than
// kQueueLockPatience for another copy of the program to finish its write, then gives up.
class QueueFileLock {
 public:
  static base::Result<QueueFileLock> acquire(const std::filesystem::path& folder);

 private:
  explicit QueueFileLock(platform::os::File file) : file_(std::move(file)) {}
  platform::os::File file_;  // closing it releases the lock
};

}  // namespace quellora::app
