// Host command argument decoding over arbitrary channel bodies. The nesting measured on
// the text must cover the depth of the value parsed from it, and whatever the decoders accept
// must be writable to the queue file and read back unchanged.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_depth.hpp"
#include "lib/command_args.hpp"
#include "lib/offline_queue.hpp"
#include "lib/queue_file.hpp"

using quellora::base::Json;

namespace {

// How many arrays and objects deep the value goes, counted without recursion.
std::size_t depth_of(const Json& value) {
  std::size_t deepest = 0;
  std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    auto [v, depth] = pending.back();
    pending.pop_back();
    if (!v->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const Json& child : *v) pending.emplace_back(&child, depth + 1);
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const bool within = quellora::base::json_depth_within(body);
  const Json args = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) return 0;
  // The reader may stop before the end of the bytes (at a NUL), so the measure of the whole
  // text is at least the parsed value's depth, never less.
  const std::size_t depth = depth_of(args);
  if (within && depth > quellora::base::kMaxJsonDepth) std::abort();
  if (depth > 0 && quellora::base::json_depth_within(body, depth - 1)) std::abort();

  if (auto n = quellora::app::arg_u32(args, "n", "set_active_sadhaks")) {
    // Only an integer as written, within 32 bits.
    if (!args["n"].is_number_integer() || args["n"].dump() != std::to_string(*n)) std::abort();
  }
  if (auto on = quellora::app::arg_bool(args, "on", "focus_shield")) {
    if (!args["on"].is_boolean()) std::abort();
  }
  (void)quellora::app::arg_string(args, "startUrl", "google_sign_in_begin");
  if (auto ids = quellora::app::arg_strings(args, "ids", "ack_offline_queue")) {
    if (ids->size() != args["ids"].size()) std::abort();
  }
  Json taken = args;
  if (auto sessions = quellora::app::arg_records(taken, "sessions", "stash_offline_queue")) {
    std::vector<Json> kept;
    std::vector<quellora::app::QueuedRecord> held;
    for (quellora::app::QueuedRecord& record : *sessions)
      if (quellora::app::record_key(record.value)) {
        kept.push_back(record.value);
        held.push_back(std::move(record));
      }
    const auto reread = quellora::app::parse_queue_file(quellora::app::serialize_queue(held));
    if (!reread || *reread != kept) std::abort();
  }
  return 0;
}
