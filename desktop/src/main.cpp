// The program: the target system's desktop backend, the built-in assets, and the host's startup.
#include <iostream>
#include <sstream>
#include <string>

#include "command_line.hpp"
#include "embedded_assets.hpp"
#include "lib/config.hpp"
#include "lib/startup.hpp"
#include "platform/desktop_backend.hpp"

// Handles the command line first and, when that yields a status, returns it before any backend or
// host exists; otherwise runs the application and shows a startup stop's text through the
// platform.
int main(int argc, char** argv) {
  if (argc > 1) quellora::platform::connect_console();
  if (auto status = quellora::command_line::handle(argc, argv, std::cout, std::cerr))
    return *status;
  const auto backend = quellora::platform::make_desktop_backend();
  quellora::app::Host host;
  quellora::app::DefinitionParts parts;
  parts.assets = quellora::embedded_assets();
  // A stop writes its text here, so an empty string after the run means there is nothing to show.
  std::ostringstream stops;
  const int code = quellora::app::run(*backend, host, std::move(parts), stops);
  if (const std::string stop = stops.str(); !stop.empty())
    quellora::platform::show_startup_stop(quellora::app::app_config().identity.product_name, stop);
  return code;
}
