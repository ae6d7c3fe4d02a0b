// The queue's own changes and its file reader, over arbitrary inputs. The first byte picks one:
// - even: a queue file's records and a run of stashes and acknowledgements that all failed to
//   reach the file. Folded into one waiting change and applied, they must give exactly the
//   records they give applied one after another, and the waiting change stays bounded.
// - odd: the rest is a queue file and the second byte a size bound: the reader finds it
//   missing when empty, unusable when larger than the bound or not a queue, else loads it.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "lib/offline_queue.hpp"
#include "lib/queue_file.hpp"

namespace {

using quellora::app::PendingChange;
using quellora::app::QueuedRecord;
using quellora::base::Json;

// Reads the input a byte at a time; zeros once it runs out.
struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool more() const { return at < size; }
  std::uint8_t next() { return at < size ? data[at++] : 0; }
};

// Sixteen keys, and a keyless record for byte 255.
Json record_for(std::uint8_t byte, std::uint8_t tag) {
  if (byte == 255) return Json{{"keyless", tag}};
  return Json{{"client_session_uuid", "sitting-" + std::to_string(byte % 16)}, {"tag", tag}};
}

std::vector<Json> values(const std::vector<QueuedRecord>& list) {
  std::vector<Json> out;
  for (const QueuedRecord& r : list) out.push_back(r.value);
  return out;
}

void changes(Input& in) {
  std::vector<QueuedRecord> in_turn;
  for (int n = in.next() % 8; n > 0; --n) in_turn.emplace_back(record_for(in.next(), 0));
  std::vector<QueuedRecord> folded = in_turn;
  PendingChange all;
  std::uint8_t tag = 1;
  while (in.more()) {
    const std::uint8_t op = in.next();
    PendingChange change;
    change.acknowledges = (op & 0x80) != 0;
    for (int n = op % 8; n > 0; --n) {
      const std::uint8_t byte = in.next();
      if (change.acknowledges)
        change.acknowledged.push_back("sitting-" + std::to_string(byte % 16));
      else
        change.stashed.emplace_back(record_for(byte, tag++));
    }
    change.apply_to(in_turn);
    all.fold(std::move(change));
    if (all.stashed.size() > quellora::app::kQueueLimit ||
        all.acknowledged.size() > quellora::app::kQueueLimit)
      std::abort();
  }
  all.apply_to(folded);
  if (values(in_turn) != values(folded)) std::abort();
}

void file(Input& in) {
  static const std::filesystem::path folder = [] {
    char name[] = "/tmp/queue-changes-fuzz-XXXXXX";
    if (!::mkdtemp(name)) std::abort();
    return std::filesystem::path(name);
  }();
  const std::uintmax_t bound = in.next() * 16u;
  const std::string_view bytes(reinterpret_cast<const char*>(in.data + in.at), in.size - in.at);
  std::ofstream(folder / quellora::app::kQueueFileName, std::ios::binary | std::ios::trunc)
      << bytes;
  using State = quellora::app::QueueFileContent::State;
  const auto content = quellora::app::read_queue_file(folder, bound);
  State expected = State::loaded;
  if (bytes.empty())
    expected = State::missing;
  else if (bytes.size() > bound || !quellora::app::parse_queue_file(bytes))
    expected = State::unusable;
  if (content.state != expected) std::abort();
  if (expected == State::loaded && content.bytes != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  if (in.next() % 2 == 0)
    changes(in);
  else
    file(in);
  return 0;
}
