#pragma once
// The Focus Shield: raised by the chamber while a sitting runs, so that the update flow's
// notifications do not interrupt it. Lowered at every start, never stored.

#include <string_view>

#include "base/guarded.hpp"
#include "platform/application.hpp"

namespace quellora::app {

// True while raised; part of the host (lib/host.hpp).
class Shield : public base::Guarded<bool> {};

// Stores `on` (left unchanged when the lock is unusable) and resolves with `on`.
bool set_shield(Shield& shield, bool on);

// Shows the notification unless `shield` is raised. An unusable lock counts as lowered. A
// failure to show is ignored.
void notify_unless_shielded(platform::Application& app, Shield& shield, std::string_view title,
                            std::string_view body);

}  // namespace quellora::app
