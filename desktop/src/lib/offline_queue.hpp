#pragma once
// The offline sitting queue: records that the built-in page hands over while the site is out
// of reach, kept in memory and in the queue file until the site's chamber page acknowledges
// them. Records are opaque JSON; only their client_session_uuid is read.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "guarded.hpp"
#include "shell/application.hpp"
#include "shell/error.hpp"
#include "shell/json.hpp"

namespace quellora::app {

inline constexpr std::size_t kQueueLimit = 500;

// One held record with its compact JSON text, made once when the record arrives: every write
// of the queue file then only joins texts instead of serialising the whole queue again.
struct QueuedRecord {
  explicit QueuedRecord(shell::Json record);
  shell::Json value;
  std::string text;
};

// Host-managed state: the ordered records, oldest first, under one lock that is also held
// across every write of the queue file.
class OfflineQueue : public Guarded<std::vector<QueuedRecord>> {};

// The record's key: its client_session_uuid when that is a string of 8 to 64 bytes.
std::optional<std::string_view> record_key(const shell::Json& record);

// Appends the keyed, new records of `sessions` (up to the limit), then writes the file.
// Resolves with the number of records held.
shell::Result<std::size_t> stash_records(shell::Application& app, OfflineQueue& queue,
                                         const shell::Json::array_t& sessions);

// A copy of every record, in queue order.
shell::Result<shell::Json> take_records(OfflineQueue& queue);

// Keeps exactly the keyed records whose key is not in `ids`, then writes the file.
shell::Result<std::size_t> ack_records(shell::Application& app, OfflineQueue& queue,
                                       const std::vector<std::string>& ids);

// Replaces the records with those of the queue file; an unusable lock, a missing data folder
// or an unreadable, invalid or foreign file leaves the queue empty and the file untouched.
void load_queue(shell::Application& app, OfflineQueue& queue);

// The same for the registered OfflineQueue (nothing when none is registered).
void load_offline_queue(shell::Application& app);

}  // namespace quellora::app
