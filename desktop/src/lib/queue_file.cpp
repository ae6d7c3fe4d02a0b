#include "lib/queue_file.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>
#include <system_error>

#include "base/json_depth.hpp"
#include "base/utf8.hpp"
#include "platform/os/error_text.hpp"
#include "platform/os/file.hpp"
#include "platform/os/utc_time.hpp"

namespace quellora::app {

namespace {

using base::fail;
using base::Json;
using base::Result;
namespace os = platform::os;

}  // namespace

// Strings reaching the queue are checked to be UTF-8 when they arrive (`make`), so the strict
// handler never meets an invalid one here.
QueuedRecord::QueuedRecord(Json record)
    : value(std::move(record)),
      text(value.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::strict)) {}

Result<QueuedRecord> QueuedRecord::make(Json record) {
  try {
    return QueuedRecord(std::move(record));
  } catch (const Json::type_error&) {  // the strict writer met a string that is not UTF-8
    return fail("strings must be UTF-8");
  }
}

std::string serialize_queue(const std::vector<QueuedRecord>& records) {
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
  return bytes;
}

std::optional<std::vector<Json>> parse_queue_file(std::string_view bytes) {
  if (!base::is_valid_utf8(bytes)) return std::nullopt;
  // The JSON reader would skip a byte order mark; a queue file never starts with one.
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  bool too_deep = false;
  auto value = base::parse_json_within(bytes, too_deep);
  if (!value || !value->is_array()) return std::nullopt;
  return std::move(value->get_ref<Json::array_t&>());
}

namespace {

// Opens the temporary twin as a new file of our own. Whatever stands at its name (a stale
// temporary file, or a link planted there) is removed first, never written through.
Result<os::File> create_temp_file(const std::filesystem::path& temp) {
  for (int attempt = 0;; ++attempt) {
    if (auto file = TRY(os::create_new(temp))) return std::move(*file);
    if (attempt > 0) return fail("the temporary queue file is in the way");
    TRY(os::remove_file(temp));
  }
}

}  // namespace

Result<void> write_queue_file(const std::filesystem::path& folder, std::string_view bytes) {
  const std::filesystem::path temp = folder / kQueueTempFileName;
  os::File file = TRY(create_temp_file(temp));
  TRY(os::write_all(file, bytes));
  TRY(os::flush(file));
  TRY(file.close());
  return os::replace_durably(temp, folder / kQueueFileName);
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  os::FileRead got = os::read_regular_file(path, std::numeric_limits<std::uintmax_t>::max());
  if (got.outcome != os::FileRead::Outcome::read) return std::nullopt;
  return std::move(got.bytes);
}

QueueFileContent read_queue_file(const std::filesystem::path& folder, std::uintmax_t max_bytes,
                                 std::string_view known) {
  using State = QueueFileContent::State;
  using Outcome = os::FileRead::Outcome;
  const std::filesystem::path path = folder / kQueueFileName;
  // Only content that does not parse, or a file that cannot be a queue, is damage. A file
  // that cannot be read now may be a good one: it is left where it is.
  const auto failed = [](base::Error error) {
    return QueueFileContent{State::failed, {}, {}, std::move(error)};
  };
  const auto kind = os::path_kind(path);
  if (!kind) return failed(kind.error());
  switch (kind->kind) {
    case os::PathKind::Kind::missing:
      return {State::missing, {}, {}, {}};
    case os::PathKind::Kind::folder:
      return {State::folder, {}, {}, {}};
    case os::PathKind::Kind::file:
      // An empty file holds nothing worth keeping.
      if (kind->size == 0) return {State::missing, {}, {}, {}};
      break;
    case os::PathKind::Kind::other:
      break;
  }
  os::FileRead got = os::read_regular_file(path, max_bytes);
  switch (got.outcome) {
    case Outcome::failed:
      return failed(std::move(got.error));
    case Outcome::missing:  // replaced or removed since the look above
      return {State::missing, {}, {}, {}};
    case Outcome::foreign:
    case Outcome::too_large:
      return {State::unusable, {}, {}, {}};
    case Outcome::read:
      break;
  }
  if (got.bytes.empty()) return {State::missing, {}, {}, {}};
  if (!known.empty() && got.bytes == known) return {State::unchanged, {}, {}, {}};
  auto records = parse_queue_file(got.bytes);
  if (!records) return {State::unusable, {}, {}, {}};
  return {State::loaded, std::move(got.bytes), std::move(*records), {}};
}

Result<void> keep_damaged_queue_file(const std::filesystem::path& folder) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::tm utc = os::utc_time(seconds);
  char date[40];
  const std::size_t length = std::strftime(date, sizeof date, "%Y%m%dT%H%M%S", &utc);
  std::snprintf(date + length, sizeof date - length, ".%03dZ", static_cast<int>(millis));
  const std::filesystem::path source = folder / kQueueFileName;
  const std::string dated = std::string(kDamagedQueuePrefix) + date;
  // Copies within one millisecond get a counter; an existing copy is never replaced. The queue
  // lock keeps the other copies of the program away meanwhile.
  for (int n = 1;; ++n) {
    const std::string name = n == 1 ? dated : dated + "-" + std::to_string(n);
    if (TRY(os::rename_without_replacing(source, folder / name))) break;
    if (n >= 100) return fail("too many damaged copies of the queue file in one millisecond");
  }

  std::vector<std::filesystem::path> copies;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().filename().string().starts_with(kDamagedQueuePrefix))
      copies.push_back(entry.path());
  // The dated names sort oldest first.
  std::ranges::sort(copies);
  for (std::size_t i = 0; i + kDamagedCopiesKept < copies.size(); ++i)
    std::filesystem::remove_all(copies[i], ec);  // a link goes, never what it points to
  return {};
}

Result<QueueFileLock> QueueFileLock::acquire(const std::filesystem::path& folder) {
  // Another copy holds the lock only across one read or write of a small file, which the
  // short wait covers. A copy that holds it longer is stuck or busy with a large file; waiting
  // for it would freeze this one's window, so the command is refused and tried again later.
  auto held = TRY(os::lock_exclusive(folder / kQueueLockFileName, kQueueLockPatience));
  if (!held) return fail(kQueueBusy);
  return QueueFileLock(std::move(*held));
}

}  // namespace quellora::app
