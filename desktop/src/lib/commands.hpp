#pragma once
// The host commands that pages call through window.__SHELL__.core.invoke. Each is made with the
// host state it works on, decodes its arguments, runs on the UI thread and resolves with JSON
// or rejects with a plain text.

#include "lib/offline_queue.hpp"
#include "lib/shield.hpp"
#include "platform/builder.hpp"
#include "tray/live_count.hpp"

namespace quellora::app {

// `n`: the site's live count for the tray's count line. Resolves with null.
platform::CommandHandler set_active_sadhaks(tray::LiveCount& live);
// `on`: raises or lowers the Focus Shield. Resolves with `on`.
platform::CommandHandler focus_shield(Shield& shield);
// `sessions`: records to keep. Resolves with the number of records held.
platform::CommandHandler stash_offline_queue(OfflineQueue& queue);
// No arguments. Resolves with a copy of every record held.
platform::CommandHandler take_offline_queue(OfflineQueue& queue);
// `ids`: keys the page now holds. Resolves with the number of records held.
platform::CommandHandler ack_offline_queue(OfflineQueue& queue);

}  // namespace quellora::app
