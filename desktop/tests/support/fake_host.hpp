#pragma once
// The host every unit test over the fake backend starts from: a fake application with the
// built-in configuration, its services and state attached and the program's host state
// managed, as the startup does; then, as the test asks, the main window created the way the
// setup hook creates it (bridge script, navigation and new-window rules, window rules) and a
// fresh data folder. The call log starts empty.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/config.hpp"
#include "lib/main_window.hpp"
#include "lib/offline_queue.hpp"
#include "lib/queue_file.hpp"
#include "lib/shield.hpp"
#include "lib/sign_in.hpp"
#include "platform/fake/fake_application.hpp"
#include "support/temporary_folder.hpp"
#include "tray/tray_menu.hpp"

namespace quellora::testing {

struct FakeHost {
  struct Options {
    bool tray = true;         // the configured tray icon
    bool main_window = true;  // the main window on the built-in page, with its rules
    bool data_folder = true;  // without one, asking for the data folder fails
    std::chrono::milliseconds sign_in_lifetime = app::kListenerLifetime;
  };

  FakeHost() : FakeHost(Options{}) {}
  explicit FakeHost(Options options)
      : folder(options.data_folder ? std::make_unique<TemporaryFolder>() : nullptr),
        root(folder ? folder->root : std::filesystem::path()),
        data(folder ? folder->data : std::filesystem::path()),
        app(definition(options.tray), std::make_shared<platform::fake::CallLog>(),
            folder ? std::optional(data) : std::nullopt),
        sign_in(std::make_shared<app::SignIn>(options.sign_in_lifetime)) {
    app.assemble();
    app.state().manage(queue);
    app.state().manage(shield);
    app.state().manage(sign_in);
    if (options.main_window) {
      auto created = app::create_main_window(app, *app.config().window(app::kMainWindowLabel));
      if (created) app::install_window_rules(app, *created);
    }
    app.clear_calls();
  }
  // The listener threads hold the application; they end before it does.
  ~FakeHost() { sign_in->stop_all(); }

  static platform::AppDefinition definition(bool with_tray) {
    platform::AppDefinition definition;
    definition.config = app::app_config();
    if (!with_tray) definition.config.trays.clear();
    definition.on_menu_event = [](platform::Application& app, std::string_view id) {
      tray::dispatch(app, id);
    };
    return definition;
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
  platform::fake::FakeApplication app;
  std::shared_ptr<app::OfflineQueue> queue = std::make_shared<app::OfflineQueue>();
  std::shared_ptr<app::Shield> shield = std::make_shared<app::Shield>();
  std::shared_ptr<app::SignIn> sign_in;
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
