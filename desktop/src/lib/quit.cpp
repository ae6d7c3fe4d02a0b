/*
 * Ends the program through its event loop, or else without running destructors.
 */
#include "lib/quit.hpp"

#include <cstdlib>

namespace quellora::app {

void quit(platform::Application& app) {
  if (!app.exit(0)) std::_Exit(0);
}

}  // namespace quellora::app
