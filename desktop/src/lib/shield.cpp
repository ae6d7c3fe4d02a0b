/*
 * Sets a flag kept under a lock and drops notifications while it is raised.
 */
#include "lib/shield.hpp"

namespace quellora::app {

bool set_shield(Shield& shield, bool on) {
  if (auto raised = shield.lock()) **raised = on;
  return on;
}

void notify_unless_shielded(platform::Application& app, Shield& shield, std::string_view title,
                            std::string_view body) {
  // The guard's scope ends with this statement, so show() runs without it.
  if (auto raised = shield.lock(); raised && **raised) return;
  (void)app.notifications().show(title, body);
}

}  // namespace quellora::app
