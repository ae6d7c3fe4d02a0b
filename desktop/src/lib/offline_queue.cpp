#include "offline_queue.hpp"

#include <algorithm>
#include <unordered_set>

#include "queue_file.hpp"

namespace quellora::app {

namespace {

using shell::Json;
using shell::Result;

// The queue write, always with the queue lock held.
Result<void> write_queue(shell::Application& app, const std::vector<QueuedRecord>& records) {
  auto folder = app.data_dir();
  if (!folder) return shell::fail("no app data folder");
  std::size_t size = 2;
  for (const QueuedRecord& record : records) size += record.text.size() + 1;
  std::string bytes;
  bytes.reserve(size);
  bytes += '[';
  for (const QueuedRecord& record : records) {
    if (bytes.size() > 1) bytes += ',';
    bytes += record.text;
  }
  bytes += ']';
  return write_queue_file(*folder, bytes);
}

}  // namespace

QueuedRecord::QueuedRecord(Json record) : value(std::move(record)), text(serialize_record(value)) {}

std::optional<std::string_view> record_key(const Json& record) {
  if (!record.is_object()) return std::nullopt;
  const auto member = record.find("client_session_uuid");
  if (member == record.end() || !member->is_string()) return std::nullopt;
  const std::string& key = member->get_ref<const std::string&>();
  if (key.size() < 8 || key.size() > 64) return std::nullopt;
  return std::string_view(key);
}

Result<std::size_t> stash_records(shell::Application& app, OfflineQueue& queue,
                                  const Json::array_t& sessions) {
  auto records = queue.lock();
  if (!records) return std::unexpected(records.error());
  std::vector<QueuedRecord>& list = **records;

  std::unordered_set<std::string_view> held;
  for (const QueuedRecord& record : list)
    if (auto key = record_key(record.value)) held.insert(*key);

  for (const Json& candidate : sessions) {
    const auto key = record_key(candidate);
    if (!key || list.size() >= kQueueLimit || held.contains(*key)) continue;
    // The set holds views into the key strings; each lives in heap storage owned by its
    // record and stays put when the vector grows.
    list.emplace_back(candidate);
    held.insert(*record_key(list.back().value));
  }

  if (auto written = write_queue(app, list); !written) return std::unexpected(written.error());
  return list.size();
}

Result<Json> take_records(OfflineQueue& queue) {
  auto records = queue.lock();
  if (!records) return std::unexpected(records.error());
  Json copy = Json::array();
  copy.get_ref<Json::array_t&>().reserve((*records)->size());
  for (const QueuedRecord& record : **records) copy.push_back(record.value);
  return copy;
}

Result<std::size_t> ack_records(shell::Application& app, OfflineQueue& queue,
                                const std::vector<std::string>& ids) {
  auto records = queue.lock();
  if (!records) return std::unexpected(records.error());
  std::vector<QueuedRecord>& list = **records;

  const std::unordered_set<std::string_view> acknowledged(ids.begin(), ids.end());
  std::erase_if(list, [&](const QueuedRecord& record) {
    const auto key = record_key(record.value);
    return !key || acknowledged.contains(*key);
  });

  if (auto written = write_queue(app, list); !written) return std::unexpected(written.error());
  return list.size();
}

void load_queue(shell::Application& app, OfflineQueue& queue) {
  auto records = queue.lock();
  if (!records) return;
  (*records)->clear();
  auto folder = app.data_dir();
  if (!folder) return;
  auto bytes = read_whole_file(*folder / kQueueFileName);
  if (!bytes) return;
  auto loaded = parse_queue_file(*bytes);
  if (!loaded) return;
  std::vector<QueuedRecord> list;
  list.reserve(loaded->size());
  for (Json& record : *loaded) list.emplace_back(std::move(record));
  **records = std::move(list);
}

void load_offline_queue(shell::Application& app) {
  if (auto queue = app.state().get<OfflineQueue>()) load_queue(app, *queue);
}

}  // namespace quellora::app
