#include "lib/commands.hpp"

#include <memory>
#include <string>

#include "lib/command_args.hpp"
#include "lib/command_names.hpp"
#include "lib/managed_state.hpp"
#include "lib/offline_queue.hpp"
#include "lib/shield.hpp"
#include "tray/live_count.hpp"

namespace quellora::app {

using base::Json;
using base::Result;

Result<Json> set_active_sadhaks(platform::Application& app, const Json& args) {
  tray::set_live_count(app, TRY(arg_u32(args, "n", command::kSetActiveSadhaks)));
  return Json(nullptr);
}

Result<Json> focus_shield(platform::Application& app, const Json& args) {
  const bool on = TRY(arg_bool(args, "on", command::kFocusShield));
  const auto shield = TRY(managed_state<Shield>(app, command::kFocusShield));
  return Json(set_shield(*shield, on));
}

Result<Json> stash_offline_queue(platform::Application& app, const Json& args) {
  const auto* sessions = TRY(arg_array(args, "sessions", command::kStashOfflineQueue));
  const auto queue = TRY(managed_state<OfflineQueue>(app, command::kStashOfflineQueue));
  return Json(TRY(stash_records(app, *queue, *sessions)));
}

Result<Json> take_offline_queue(platform::Application& app, const Json& /*args*/) {
  const auto queue = TRY(managed_state<OfflineQueue>(app, command::kTakeOfflineQueue));
  return take_records(app, *queue);
}

Result<Json> ack_offline_queue(platform::Application& app, const Json& args) {
  const auto ids = TRY(arg_strings(args, "ids", command::kAckOfflineQueue));
  const auto queue = TRY(managed_state<OfflineQueue>(app, command::kAckOfflineQueue));
  return Json(TRY(ack_records(app, *queue, ids)));
}

}  // namespace quellora::app
