#include "commands.hpp"

#include <memory>
#include <string>

#include "command_args.hpp"
#include "command_names.hpp"
#include "managed_state.hpp"
#include "offline_queue.hpp"
#include "shield.hpp"
#include "tray/live_count.hpp"

namespace quellora::app {

using shell::Json;
using shell::Result;

Result<Json> set_active_sadhaks(shell::Application& app, const Json& args) {
  auto n = arg_u32(args, "n", command::kSetActiveSadhaks);
  if (!n) return std::unexpected(n.error());
  tray::set_live_count(app, *n);
  return Json(nullptr);
}

Result<Json> focus_shield(shell::Application& app, const Json& args) {
  auto on = arg_bool(args, "on", command::kFocusShield);
  if (!on) return std::unexpected(on.error());
  auto shield = managed_state<Shield>(app, command::kFocusShield);
  if (!shield) return std::unexpected(shield.error());
  return Json(set_shield(**shield, *on));
}

Result<Json> stash_offline_queue(shell::Application& app, const Json& args) {
  auto sessions = arg_array(args, "sessions", command::kStashOfflineQueue);
  if (!sessions) return std::unexpected(sessions.error());
  auto queue = managed_state<OfflineQueue>(app, command::kStashOfflineQueue);
  if (!queue) return std::unexpected(queue.error());
  auto held = stash_records(app, **queue, **sessions);
  if (!held) return std::unexpected(held.error());
  return Json(*held);
}

Result<Json> take_offline_queue(shell::Application& app, const Json& /*args*/) {
  auto queue = managed_state<OfflineQueue>(app, command::kTakeOfflineQueue);
  if (!queue) return std::unexpected(queue.error());
  return take_records(app, **queue);
}

Result<Json> ack_offline_queue(shell::Application& app, const Json& args) {
  auto ids = arg_strings(args, "ids", command::kAckOfflineQueue);
  if (!ids) return std::unexpected(ids.error());
  auto queue = managed_state<OfflineQueue>(app, command::kAckOfflineQueue);
  if (!queue) return std::unexpected(queue.error());
  auto held = ack_records(app, **queue, *ids);
  if (!held) return std::unexpected(held.error());
  return Json(*held);
}

}  // namespace quellora::app
