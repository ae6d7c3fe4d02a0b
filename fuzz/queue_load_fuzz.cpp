// The queue file loader over arbitrary file contents: it never fails loudly, and whatever it
// loads is written back, by the serialiser the program writes the file with, as a file that
// loads to the same records and is written again to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "lib/offline_queue.hpp"
#include "lib/queue_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto records = quellora::app::parse_queue_file(bytes);
  if (!records) return 0;
  for (const auto& record : *records) (void)quellora::app::record_key(record);
  using Held = std::vector<quellora::app::QueuedRecord>;
  const std::string written =
      quellora::app::serialize_queue(Held(records->begin(), records->end()));
  const auto reread = quellora::app::parse_queue_file(written);
  if (!reread || *reread != *records) std::abort();
  if (quellora::app::serialize_queue(Held(reread->begin(), reread->end())) != written) std::abort();
  return 0;
}
