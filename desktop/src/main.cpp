// The program: the target system's desktop backend, the built-in assets, and the host's startup.
#include <iostream>

#include "command_line.hpp"
#include "embedded_assets.hpp"
#include "lib/startup.hpp"
#include "platform/desktop_backend.hpp"

int main(int argc, char** argv) {
  if (auto status = quellora::command_line::handle(argc, argv, std::cout, std::cerr))
    return *status;
  const auto backend = quellora::platform::make_desktop_backend();
  return quellora::app::run(*backend, quellora::embedded_assets());
}
