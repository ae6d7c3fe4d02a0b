#include "commands.hpp"

#include <memory>
#include <string>

#include "command_args.hpp"
#include "offline_queue.hpp"
#include "shield.hpp"
#include "tray/live_count.hpp"

namespace quellora::app {

namespace {

using shell::Json;
using shell::Result;

// A state the startup registers before any page exists; its absence means startup went wrong.
template <class T>
Result<std::shared_ptr<T>> managed(shell::Application& app, const char* name) {
  if (auto state = app.state().get<T>()) return state;
  return shell::fail(std::string("state not managed for field `state` on command `") + name + "`");
}

}  // namespace

Result<Json> set_active_sadhaks(shell::Application& app, const Json& args) {
  auto n = arg_u32(args, "n", "set_active_sadhaks");
  if (!n) return std::unexpected(n.error());
  tray::set_live_count(app, *n);
  return Json(nullptr);
}

Result<Json> focus_shield(shell::Application& app, const Json& args) {
  auto on = arg_bool(args, "on", "focus_shield");
  if (!on) return std::unexpected(on.error());
  auto shield = managed<Shield>(app, "focus_shield");
  if (!shield) return std::unexpected(shield.error());
  return Json(set_shield(**shield, *on));
}

Result<Json> stash_offline_queue(shell::Application& app, const Json& args) {
  auto sessions = arg_array(args, "sessions", "stash_offline_queue");
  if (!sessions) return std::unexpected(sessions.error());
  auto queue = managed<OfflineQueue>(app, "stash_offline_queue");
  if (!queue) return std::unexpected(queue.error());
  auto held = stash_records(app, **queue, **sessions);
  if (!held) return std::unexpected(held.error());
  return Json(*held);
}

Result<Json> take_offline_queue(shell::Application& app, const Json& /*args*/) {
  auto queue = managed<OfflineQueue>(app, "take_offline_queue");
  if (!queue) return std::unexpected(queue.error());
  return take_records(app, **queue);
}

Result<Json> ack_offline_queue(shell::Application& app, const Json& args) {
  auto ids = arg_strings(args, "ids", "ack_offline_queue");
  if (!ids) return std::unexpected(ids.error());
  auto queue = managed<OfflineQueue>(app, "ack_offline_queue");
  if (!queue) return std::unexpected(queue.error());
  auto held = ack_records(app, **queue, *ids);
  if (!held) return std::unexpected(held.error());
  return Json(*held);
}

}  // namespace quellora::app
