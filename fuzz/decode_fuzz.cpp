// Host command argument decoding over arbitrary channel bodies. Whatever the decoders accept
// must be writable to the queue file and read back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lib/command_args.hpp"
#include "lib/offline_queue.hpp"
#include "lib/queue_file.hpp"

using quellora::shell::Json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const Json args = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) return 0;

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
  if (auto sessions = quellora::app::arg_array(args, "sessions", "stash_offline_queue")) {
    std::vector<Json> kept;
    for (const Json& record : **sessions)
      if (quellora::app::record_key(record)) kept.push_back(record);
    const auto reread = quellora::app::parse_queue_file(quellora::app::serialize_queue(kept));
    if (!reread || *reread != kept) std::abort();
  }
  return 0;
}
