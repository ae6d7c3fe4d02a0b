#pragma once
// The host commands that pages call through window.__SHELL__.core.invoke. Each decodes its
// arguments, runs on the UI thread and resolves with JSON or rejects with a plain text.

#include "base/error.hpp"
#include "base/json.hpp"
#include "platform/application.hpp"

namespace quellora::app {

// `n`: the site's live count for the tray's count line. Resolves with null.
base::Result<base::Json> set_active_sadhaks(platform::Application& app, const base::Json& args);
// `on`: raises or lowers the Focus Shield. Resolves with `on`.
base::Result<base::Json> focus_shield(platform::Application& app, const base::Json& args);
// `sessions`: records to keep. Resolves with the number of records held.
base::Result<base::Json> stash_offline_queue(platform::Application& app, const base::Json& args);
// No arguments. Resolves with a copy of every record held.
base::Result<base::Json> take_offline_queue(platform::Application& app, const base::Json& args);
// `ids`: keys the page now holds. Resolves with the number of records held.
base::Result<base::Json> ack_offline_queue(platform::Application& app, const base::Json& args);

}  // namespace quellora::app
