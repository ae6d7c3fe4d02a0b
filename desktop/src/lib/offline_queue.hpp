#pragma once
// The offline sitting queue: records that the built-in page hands over while the site is out
// of reach, kept in memory and in the queue file until the site's chamber page acknowledges
// them. Records are opaque JSON; only their client_session_uuid is read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/guarded.hpp"
#include "base/json.hpp"
#include "lib/queue_file.hpp"
#include "platform/application.hpp"

namespace quellora::app {

inline constexpr std::size_t kQueueLimit = 500;
// The largest record the queue holds, as its JSON text: what one stash can bring (the command
// that brings records makes sure they fit, lib/commands.cpp).
inline constexpr std::size_t kMaxRecordBytes = 1024 * 1024;

// The largest queue file the queue can ever need: the limit's records, each at most
// kMaxRecordBytes, with the commas and brackets between them. A larger file is kept aside as
// damaged without being read.
inline constexpr std::uintmax_t kQueueFileMaxBytes = kQueueLimit * (kMaxRecordBytes + 1) + 1;

// The stashes and acknowledgements that changed the records in memory but could not reach the
// file yet, folded into one change: the keys acknowledged, then the records stashed. It is
// applied again over the file's content at the next write, so that a record another copy of
// the program wrote meanwhile is kept and these changes are not lost either. Both lists are
// bounded: what falls out was refused to the page, which keeps the sitting and offers it again
// (a stash), or takes the records over again later (an acknowledgement).
struct PendingChange {
  bool acknowledges = false;              // an acknowledgement also drops keyless records
  std::vector<std::string> acknowledged;  // at most kQueueLimit keys, the newest
  std::vector<QueuedRecord> stashed;      // at most kQueueLimit keyed records, the oldest

  // Applies the change to `list`; true when a record was left out because the queue was full.
  bool apply_to(std::vector<QueuedRecord>& list) const;
  // Folds a later change in, so that applying the result equals applying both in turn.
  void fold(PendingChange later);
};

// Part of the host (lib/host.hpp): the ordered records, oldest first, under one lock that is also
// held across every read and write of the queue file. Several copies of the program may share the
// file: each change is made to the file's current content under a lock beside the file.
class OfflineQueue : public base::Guarded<std::vector<QueuedRecord>> {
 public:
  // Both are read and written only with the lock held.
  PendingChange unsaved;
  std::string file_bytes;  // the file as this copy last read or wrote it
};

// The rejection of a stash that had to leave records out because the queue was full.
inline constexpr const char* kQueueFull = "offline queue is full";

// The record's key: its client_session_uuid when that is a string of 8 to 64 bytes.
std::optional<std::string_view> record_key(const base::Json& record);

// Appends the keyed, new records of `sessions` (up to the limit), then writes the file.
// Resolves with the number of records held; rejects with kQueueFull when a record was left out
// for the limit, so that the page keeps it.
base::Result<std::size_t> stash_records(platform::Application& app, OfflineQueue& queue,
                                        std::vector<QueuedRecord> sessions);
// The same for records held as JSON elsewhere in the host, copied (and their strings checked).
base::Result<std::size_t> stash_records(platform::Application& app, OfflineQueue& queue,
                                        const base::Json::array_t& sessions);

// A copy of every record, in queue order.
base::Result<base::Json> take_records(platform::Application& app, OfflineQueue& queue);

// Keeps exactly the keyed records whose key is not in `ids`, then writes the file.
base::Result<std::size_t> ack_records(platform::Application& app, OfflineQueue& queue,
                                      const std::vector<std::string>& ids);

// Replaces the records with those of the queue file; an unusable lock, a missing data folder
// or an unreadable, invalid or foreign file leaves the queue empty and the file untouched. The
// next write reads the file again: an unreadable one then fails that write and stays as it is,
// an invalid or foreign one is kept aside and replaced.
void load_queue(platform::Application& app, OfflineQueue& queue);

}  // namespace quellora::app
