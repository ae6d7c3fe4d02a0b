#include "lib/offline_queue.hpp"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "lib/queue_file.hpp"
#include "platform/os/error_text.hpp"

namespace quellora::app {

namespace {

using base::Json;
using base::Result;

bool is_folder(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

// Appends what a stash adds; true when a record was left out because the queue was full.
bool append_new(std::vector<QueuedRecord>& list, const std::vector<QueuedRecord>& sessions) {
  std::unordered_set<std::string_view> held;
  for (const QueuedRecord& record : list)
    if (auto key = record_key(record.value)) held.insert(*key);
  bool full = false;
  for (const QueuedRecord& candidate : sessions) {
    const auto key = record_key(candidate.value);
    if (!key || held.contains(*key)) continue;
    if (list.size() >= kQueueLimit) {
      full = true;
      continue;
    }
    // The set holds views into the key strings; each lives in heap storage owned by its
    // record and stays put when the vector grows.
    list.emplace_back(candidate);
    held.insert(*record_key(list.back().value));
  }
  return full;
}

void remove_acknowledged(std::vector<QueuedRecord>& list, const std::vector<std::string>& ids) {
  const std::unordered_set<std::string_view> acknowledged(ids.begin(), ids.end());
  std::erase_if(list, [&](const QueuedRecord& record) {
    const auto key = record_key(record.value);
    return !key || acknowledged.contains(*key);
  });
}

std::vector<QueuedRecord> records_of(std::vector<Json> records) {
  std::vector<QueuedRecord> list;
  list.reserve(records.size());
  for (Json& record : records) list.emplace_back(std::move(record));
  return list;
}

// Brings the records in memory up to the file's current content, with the file lock held:
// when another copy has changed the file, its content plus this copy's unsaved changes become
// the records. A missing or unusable file leaves memory as it is. True when the file is
// unusable and must be kept aside before it is replaced; an error when it cannot be read.
Result<bool> refresh_from_file(OfflineQueue& queue, std::vector<QueuedRecord>& list,
                               const std::filesystem::path& folder) {
  // The file as this copy last saw it needs no second look.
  QueueFileContent content = read_queue_file(folder, kQueueFileMaxBytes, queue.file_bytes);
  switch (content.state) {
    case QueueFileContent::State::missing:
      queue.file_bytes.clear();
      return false;
    case QueueFileContent::State::folder:
    case QueueFileContent::State::unchanged:
      return false;
    case QueueFileContent::State::unusable:
      return true;
    case QueueFileContent::State::failed:
      return std::unexpected(*content.error);
    case QueueFileContent::State::loaded:
      break;
  }
  list = records_of(std::move(content.records));
  queue.unsaved.apply_to(list);
  queue.file_bytes = std::move(content.bytes);
  return false;
}

// Applies `change` to the file's current content and writes the result. `full` tells whether
// a record was left out for the limit. Without the lock or a readable file, the change is made
// in memory only and nothing on disk is touched.
Result<void> change_file(OfflineQueue& queue, std::vector<QueuedRecord>& list,
                         const std::filesystem::path& folder, const PendingChange& change,
                         bool& full) {
  // The folder is made here, once: the lock beside the file needs it, and the write after it.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  auto lock =
      ec ? Result<QueueFileLock>(platform::os::failure(ec)) : QueueFileLock::acquire(folder);
  auto damaged =
      lock ? refresh_from_file(queue, list, folder) : Result<bool>(std::unexpected(lock.error()));
  full = change.apply_to(list);
  if (!damaged) return std::unexpected(damaged.error());
  if (*damaged)
    if (auto kept = keep_damaged_queue_file(folder); !kept) return kept;
  std::string bytes = serialize_queue(list);
  if (auto written = write_queue_file(folder, bytes); !written) return written;
  queue.file_bytes = std::move(bytes);
  return {};
}

// A stash or an acknowledgement: the change in memory, then in the file.
Result<std::size_t> change_queue(platform::Application& app, OfflineQueue& queue,
                                 PendingChange change) {
  auto records = TRY(queue.lock());
  std::vector<QueuedRecord>& list = *records;

  bool full = false;
  Result<void> saved;
  if (auto folder = app.data_dir())
    saved = change_file(queue, list, *folder, change, full);
  else {
    full = change.apply_to(list);
    saved = base::fail("no app data folder");
  }
  if (!saved) {
    queue.unsaved.fold(std::move(change));
    return std::unexpected(saved.error());
  }
  queue.unsaved = {};
  if (full) return base::fail(kQueueFull);
  return list.size();
}

// Keeps at most `limit` elements, dropping from the front (oldest) or the back (newest).
template <typename T>
void bound(std::vector<T>& items, bool keep_newest) {
  if (items.size() <= kQueueLimit) return;
  const auto excess = static_cast<std::ptrdiff_t>(items.size() - kQueueLimit);
  if (keep_newest)
    items.erase(items.begin(), items.begin() + excess);
  else
    items.erase(items.end() - excess, items.end());
}

}  // namespace

std::optional<std::string_view> record_key(const Json& record) {
  if (!record.is_object()) return std::nullopt;
  const auto member = record.find("client_session_uuid");
  if (member == record.end() || !member->is_string()) return std::nullopt;
  const std::string& key = member->get_ref<const std::string&>();
  if (key.size() < 8 || key.size() > 64) return std::nullopt;
  return std::string_view(key);
}

bool PendingChange::apply_to(std::vector<QueuedRecord>& list) const {
  if (acknowledges) remove_acknowledged(list, acknowledged);
  return append_new(list, stashed);
}

// Acknowledging first and stashing second gives what the two orders would: an acknowledgement
// removes the earlier stashed records it names, and a later stash adds its records after it.
// Only the queue limit may let more records in than the original order would have.
void PendingChange::fold(PendingChange later) {
  if (later.acknowledges) {
    acknowledges = true;
    const std::unordered_set<std::string_view> named(later.acknowledged.begin(),
                                                     later.acknowledged.end());
    std::erase_if(stashed, [&](const QueuedRecord& record) {
      return named.contains(*record_key(record.value));
    });
    std::erase_if(acknowledged, [&](const std::string& key) { return named.contains(key); });
    acknowledged.insert(acknowledged.end(), std::make_move_iterator(later.acknowledged.begin()),
                        std::make_move_iterator(later.acknowledged.end()));
    bound(acknowledged, /*keep_newest=*/true);
  }
  std::unordered_set<std::string> held;
  for (const QueuedRecord& record : stashed) held.emplace(*record_key(record.value));
  for (QueuedRecord& record : later.stashed) {
    const auto key = record_key(record.value);
    if (!key || !held.emplace(*key).second) continue;
    stashed.push_back(std::move(record));
  }
  bound(stashed, /*keep_newest=*/false);
}

Result<std::size_t> stash_records(platform::Application& app, OfflineQueue& queue,
                                  std::vector<QueuedRecord> sessions) {
  PendingChange change;
  change.stashed = std::move(sessions);
  return change_queue(app, queue, std::move(change));
}

Result<std::size_t> stash_records(platform::Application& app, OfflineQueue& queue,
                                  const Json::array_t& sessions) {
  std::vector<QueuedRecord> records;
  records.reserve(sessions.size());
  for (const Json& session : sessions) records.push_back(TRY(QueuedRecord::make(session)));
  return stash_records(app, queue, std::move(records));
}

Result<Json> take_records(platform::Application& app, OfflineQueue& queue) {
  auto records = TRY(queue.lock());
  std::vector<QueuedRecord>& list = *records;
  // What another copy of the program has written since is taken too. Without the file or its
  // lock, the records in memory are the answer.
  if (auto folder = app.data_dir(); folder && is_folder(*folder))
    if (auto lock = QueueFileLock::acquire(*folder)) (void)refresh_from_file(queue, list, *folder);
  Json copy = Json::array();
  copy.get_ref<Json::array_t&>().reserve(list.size());
  for (const QueuedRecord& record : list) copy.push_back(record.value);
  return copy;
}

Result<std::size_t> ack_records(platform::Application& app, OfflineQueue& queue,
                                const std::vector<std::string>& ids) {
  PendingChange change;
  change.acknowledges = true;
  change.acknowledged = ids;
  return change_queue(app, queue, std::move(change));
}

void load_queue(platform::Application& app, OfflineQueue& queue) {
  auto records = queue.lock();
  if (!records) return;
  (*records)->clear();
  queue.unsaved = {};
  queue.file_bytes.clear();
  auto folder = app.data_dir();
  if (!folder) return;
  // Read under the lock when it can be had, so that no half-finished change of another copy
  // is seen; the file is only ever replaced whole, so reading without it is safe too.
  auto lock =
      is_folder(*folder) ? QueueFileLock::acquire(*folder) : Result<QueueFileLock>(base::fail(""));
  QueueFileContent content = read_queue_file(*folder, kQueueFileMaxBytes);
  if (content.state != QueueFileContent::State::loaded) return;
  **records = records_of(std::move(content.records));
  queue.file_bytes = std::move(content.bytes);
}

}  // namespace quellora::app
