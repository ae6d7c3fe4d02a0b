// Drives one whole update as the Windows program's tray item does, through the program's own
// updater (the flow over WinHTTP and msiexec, from the program's configuration), against a
// site of the test's choosing: the end-to-end tests run it as the installed program.
// Usage: update_driver.exe SITE_ORIGIN PUBLIC_KEY CURRENT_VERSION
// Exit: 0 after handing the package to msiexec (the process ends inside the install), 10 up
// to date, 11 the check failed, 12 the install failed; it prints which.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lib/config.hpp"
#include "platform/flow_updater.hpp"
#include "platform/win32/program_path.hpp"
#include "platform/win32/update/win32_updater.hpp"

int main(int argc, char** argv) {
  using namespace quellora;
  if (argc != 4) return 2;
  auto config = app::app_config();
  // The endpoint as the program has it, on the test's site.
  auto& endpoint = config.updater.endpoints.front();
  endpoint = argv[1] + endpoint.substr(app::site_origin().size());
  config.updater.public_key = argv[2];
  config.identity.version = argv[3];

  auto settings = platform::updater_settings(config, platform::win32::program_path());
  if (!settings) {
    std::puts("couldn't check");
    return 11;
  }
  // The stall cases need not wait the real limits out.
  if (const char* seconds = std::getenv("QUELLORA_TEST_UPDATE_IO_TIMEOUT"))
    settings->limits.read_timeout = std::chrono::seconds(std::atoi(seconds));
  if (const char* seconds = std::getenv("QUELLORA_TEST_UPDATE_GRACE"))
    settings->limits.pace.grace = std::chrono::seconds(std::atoi(seconds));
  const auto updater =
      platform::win32::make_updater(std::move(*settings), config.updater.windows_install_mode, {});
  const auto found = updater->check();
  if (!found) {
    std::puts("couldn't check");
    return 11;
  }
  if (!*found) {
    std::puts("up to date");
    return 10;
  }
  std::printf("found %s\n", (*found)->version.c_str());
  std::fflush(stdout);
  if (!updater->download_and_install(**found)) {
    std::puts("couldn't install");
    return 12;
  }
  return 0;  // a test's installer that came back
}
