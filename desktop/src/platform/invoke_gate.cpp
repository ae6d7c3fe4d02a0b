#include "platform/invoke_gate.hpp"

#include <algorithm>
#include <exception>

#include "base/json_depth.hpp"

namespace quellora::platform {

const Grant* applying_grant(const AppConfig& config, std::string_view window_label,
                            std::string_view origin) {
  for (const Grant& grant : config.grants) {
    const bool window_ok = std::ranges::find(grant.windows, window_label) != grant.windows.end();
    if (window_ok && grant.origin == origin) return &grant;
  }
  return nullptr;
}

Result<const CommandHandler*> admit(Application& app, const CommandTable& commands,
                                    const InvokeRequest& request) {
  // Some engine requests reach the channel without CORS (no-cors fetches, images): they carry
  // no Origin. Only a POST with an engine-set Origin can be a page's call.
  if (request.method != "POST" || !request.origin || request.origin->empty() ||
      *request.origin == "null")
    return fail("the host refuses requests that are not page calls");

  const Grant* grant = applying_grant(app.config(), request.window_label, *request.origin);
  const bool allowed = grant != nullptr &&
                       std::ranges::find(grant->commands, request.command) != grant->commands.end();
  if (!allowed) return fail(request.command + " not allowed on this page");

  const auto handler = commands.find(request.command);
  if (handler == commands.end()) return fail("command " + request.command + " not found");
  return &handler->second;
}

Result<Json> run_admitted(Application& app, const CommandHandler& handler,
                          const std::string& command, std::string_view body) {
  if (body.size() > kMaxInvokeBody)
    return fail("invalid arguments for command " + command + ": too large");
  Json args = Json::object();
  if (!body.empty()) {
    bool too_deep = false;
    auto parsed = base::parse_json_within(body, too_deep);
    if (too_deep) return fail("invalid arguments for command " + command + ": nested too deeply");
    if (!parsed) return fail("invalid arguments for command " + command + ": not JSON");
    args = std::move(*parsed);
  }
  try {
    return handler(app, std::move(args));
  } catch (const std::exception& e) {
    return fail(e.what());
  } catch (...) {
    return fail("command " + command + " failed");
  }
}

}  // namespace quellora::platform
