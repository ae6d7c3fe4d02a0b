#pragma once
// The host every unit test over the fake backend starts from: a fake application built from
// the program's own definition (app::app_definition) over a fresh host state, with its
// services, hotkey and trays attached; then, as the test asks, the definition's setup hook run
// as the event loop runs it (queue loaded, main window with its rules, tray menu), over a fresh
// data folder. The call log starts empty.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_definition.hpp"
#include "lib/config.hpp"
#include "lib/host.hpp"
#include "lib/main_window.hpp"
#include "lib/queue_file.hpp"
#include "platform/fake/fake_application.hpp"
#include "support/temporary_folder.hpp"
#include "tray/tray_menu.hpp"

namespace quellora::testing {

struct FakeHost {
  struct Options {
    bool tray = true;         // the configured tray icon
    bool setup = true;        // the setup hook has run: main window, tray menu, queue loaded
    bool data_folder = true;  // without one, asking for the data folder fails
    std::chrono::milliseconds sign_in_lifetime = app::kListenerLifetime;
  };

  FakeHost() : FakeHost(Options{}) {}
  explicit FakeHost(Options options)
      : folder(options.data_folder ? std::make_unique<TemporaryFolder>() : nullptr),
        root(folder ? folder->root : std::filesystem::path()),
        data(folder ? folder->data : std::filesystem::path()),
        state(options.sign_in_lifetime),
        app(definition(state, options.tray), std::make_shared<platform::fake::CallLog>(),
            folder ? std::optional(data) : std::nullopt) {
    app.assemble();
    if (options.setup) (void)app.definition().setup(app);
    app.clear_calls();
  }
  // The host's threads hold the application; they end before it does.
  ~FakeHost() { state.stop_threads(); }

  static platform::AppDefinition definition(app::Host& state, bool with_tray) {
    app::DefinitionParts parts;
    if (!with_tray) parts.config.trays.clear();
    return *app::app_definition(state, std::move(parts));
  }

  // Calls the host command `name` as the definition holds it, past the permission gate.
  base::Result<base::Json> command(std::string_view name, const base::Json& args) {
    const auto& commands = app.definition().commands;
    const auto found = commands.find(name);
    if (found == commands.end()) return base::fail("no command " + std::string(name));
    return found->second(app, args);
  }

  std::shared_ptr<platform::fake::FakeWindow> window() {
    return app.fake_window(app::kMainWindowLabel);
  }
  std::vector<std::string> calls() const { return app.calls(); }
  std::filesystem::path queue_file() const { return data / app::kQueueFileName; }
  std::filesystem::path temp_file() const { return data / app::kQueueTempFileName; }

  std::unique_ptr<TemporaryFolder> folder;
  std::filesystem::path root;  // empty without a data folder
  std::filesystem::path data;  // not created; empty without a data folder
  app::Host state;             // outlives the application, whose handlers hold it
  platform::fake::FakeApplication app;
};

// Addresses on the configured site and on its www host.
inline std::string site(std::string_view path = "") {
  return std::string(app::site_origin()) + std::string(path);
}
inline std::string www(std::string_view path = "") {
  return "https://" + app::www_host() + std::string(path);
}

// Makes the guarded value unusable the way a real failure would: an exception escaping while
// its lock is held.
template <class Holder>
void poison(Holder& holder) {
  try {
    auto access = holder.lock();
    throw std::runtime_error("failure inside");
  } catch (const std::runtime_error&) {
  }
}

}  // namespace quellora::testing
