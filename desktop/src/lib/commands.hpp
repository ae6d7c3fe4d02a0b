#pragma once
// The host commands that pages call through window.__SHELL__.core.invoke. Each decodes its
// arguments, runs on the UI thread and resolves with JSON or rejects with a plain text.

#include "shell/application.hpp"
#include "shell/error.hpp"
#include "shell/json.hpp"

namespace quellora::app {

// `n`: the site's live count for the tray's count line. Resolves with null.
shell::Result<shell::Json> set_active_sadhaks(shell::Application& app, const shell::Json& args);
// `on`: raises or lowers the Focus Shield. Resolves with `on`.
shell::Result<shell::Json> focus_shield(shell::Application& app, const shell::Json& args);
// `sessions`: records to keep. Resolves with the number of records held.
shell::Result<shell::Json> stash_offline_queue(shell::Application& app, const shell::Json& args);
// No arguments. Resolves with a copy of every record held.
shell::Result<shell::Json> take_offline_queue(shell::Application& app, const shell::Json& args);
// `ids`: keys the page now holds. Resolves with the number of records held.
shell::Result<shell::Json> ack_offline_queue(shell::Application& app, const shell::Json& args);

}  // namespace quellora::app
