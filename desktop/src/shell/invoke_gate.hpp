#pragma once
// The gate in front of the host commands: every channel request passes here, in every
// backend. It refuses what is not a POST with an engine-reported Origin, decides by the
// calling page's origin and window label which grant applies, and only then dispatches.

#include "application.hpp"
#include "builder.hpp"

namespace quellora::shell {

// Which grant covers this origin in this window, or null.
const Grant* applying_grant(const AppConfig& config, std::string_view window_label,
                            std::string_view origin);

// Runs the request through the permission check and the command table.
Result<Json> invoke(Application& app, const CommandTable& commands, const InvokeRequest& request);

}  // namespace quellora::shell
