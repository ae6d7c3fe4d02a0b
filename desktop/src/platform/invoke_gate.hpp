#pragma once
// The gate in front of the host commands: every channel request passes here
// (platform/channel.cpp), in every backend. It refuses what is not a POST with an engine-reported
// Origin, decides by the calling page's origin and window label which grant applies, and only then
// reads the arguments and dispatches.

#include <cstddef>

#include "platform/application.hpp"
#include "platform/builder.hpp"

namespace quellora::platform {

// The largest argument object a page may send. The pages send one sitting or a list of keys
// at a time; a body of this size is already far beyond them.
inline constexpr std::size_t kMaxInvokeBody = 1024 * 1024;

// Which grant covers this origin in this window, or null.
const Grant* applying_grant(const AppConfig& config, std::string_view window_label,
                            std::string_view origin);

// The first half of the gate: the handler that may serve this call, decided from the method,
// the Origin, the window and the command name alone. The body is not looked at, so a backend
// can refuse a call before it reads a byte of it.
Result<const CommandHandler*> admit(Application& app, const CommandTable& commands,
                                    const InvokeRequest& request);

// The second half: decodes the body (bounded in size and nesting) and runs the handler.
Result<Json> run_admitted(Application& app, const CommandHandler& handler,
                          const std::string& command, std::string_view body);

}  // namespace quellora::platform
