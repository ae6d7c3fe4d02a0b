// The program: the target system's desktop backend, the built-in assets, and the host's startup.
#include <iostream>

#include "command_line.hpp"
#include "embedded_assets.hpp"
#include "lib/startup.hpp"
#ifdef _WIN32
#include <sstream>
#include <string>

#include "lib/config.hpp"
#include "platform/win32/win32_backend.hpp"
#else
#include "platform/gtk/gtk_backend.hpp"
#endif

#ifdef _WIN32
int main(int argc, char** argv) {
  namespace win32 = quellora::platform::win32;
  // An option's answer goes to the console the program was started from, if any.
  if (argc > 1) win32::attach_parent_console();
  if (auto status = quellora::command_line::handle(argc, argv, std::cout, std::cerr))
    return *status;
  quellora::app::Host host;
  quellora::app::DefinitionParts parts;
  parts.assets = quellora::embedded_assets();
  std::ostringstream stops;
  win32::Win32Backend backend;
  const int code = quellora::app::run(backend, host, std::move(parts), stops);
  // A program without a console shows its stop where the user sees it.
  std::string stop = stops.str();
  while (!stop.empty() && stop.back() == '\n') stop.pop_back();
  if (!stop.empty())
    win32::show_startup_stop(quellora::app::app_config().identity.product_name, stop);
  return code;
}
#else
int main(int argc, char** argv) {
  if (auto status = quellora::command_line::handle(argc, argv, std::cout, std::cerr))
    return *status;
  quellora::platform::gtk::GtkBackend backend;
  return quellora::app::run(backend, quellora::embedded_assets());
}
#endif
