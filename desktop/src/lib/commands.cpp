#include "lib/commands.hpp"

#include <string>

#include "lib/command_args.hpp"
#include "lib/command_names.hpp"
#include "platform/invoke_gate.hpp"

namespace quellora::app {

using base::Json;
using base::Result;
using platform::Application;
using platform::CommandHandler;

CommandHandler set_active_sadhaks(tray::LiveCount& live) {
  return [&live](Application&, const Json& args) -> Result<Json> {
    tray::set_live_count(live, TRY(arg_u32(args, "n", command::kSetActiveSadhaks)));
    return Json(nullptr);
  };
}

CommandHandler focus_shield(Shield& shield) {
  return [&shield](Application&, const Json& args) -> Result<Json> {
    return Json(set_shield(shield, TRY(arg_bool(args, "on", command::kFocusShield))));
  };
}

// Every record a stash brings came inside its call, so it fits what the queue holds.
static_assert(platform::kMaxInvokeBody <= kMaxRecordBytes);

CommandHandler stash_offline_queue(OfflineQueue& queue) {
  return [&queue](Application& app, Json args) -> Result<Json> {
    auto sessions = TRY(arg_records(args, "sessions", command::kStashOfflineQueue));
    return Json(TRY(stash_records(app, queue, std::move(sessions))));
  };
}

CommandHandler take_offline_queue(OfflineQueue& queue) {
  return [&queue](Application& app, const Json& /*args*/) { return take_records(app, queue); };
}

CommandHandler ack_offline_queue(OfflineQueue& queue) {
  return [&queue](Application& app, const Json& args) -> Result<Json> {
    const auto ids = TRY(arg_strings(args, "ids", command::kAckOfflineQueue));
    return Json(TRY(ack_records(app, queue, ids)));
  };
}

}  // namespace quellora::app
