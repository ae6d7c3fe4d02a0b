#include "lib/startup.hpp"

#include <iostream>
#include <string>
#include <utility>

namespace quellora::app {

namespace {
int stop(std::ostream& errors, std::string_view text) {
  errors << text << '\n' << std::flush;
  return 1;
}
}  // namespace

int run(platform::Backend& backend, Host& host, DefinitionParts parts, std::ostream& errors) {
  auto definition = app_definition(host, std::move(parts));
  if (!definition) return stop(errors, definition.error().message);

  auto runtime = backend.build(std::move(*definition));
  if (!runtime) return stop(errors, kStopBuild);

  const auto exit_code = (*runtime)->run();
  // No sign-in listener or update check outlives the loop: each one is stopped and joined here.
  host.stop_threads();
  if (!exit_code) {
    // The setup hook's stops are told apart from its errors by their fixed text.
    if (host.setup_stop) return stop(errors, *host.setup_stop);
    return stop(errors, kSetupFailedPrefix + exit_code.error().message);
  }
  return *exit_code;
}

int run(platform::Backend& backend, platform::AssetResolver assets) {
  Host host;
  DefinitionParts parts;
  parts.assets = std::move(assets);
  return run(backend, host, std::move(parts), std::cerr);
}

}  // namespace quellora::app
