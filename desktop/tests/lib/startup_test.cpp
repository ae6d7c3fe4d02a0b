#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "lib/host.hpp"
#include "lib/startup.hpp"
#include "platform/fake/fake_backend.hpp"
#include "support/temporary_folder.hpp"

namespace quellora::testing {
namespace {

using platform::fake::FakeApplication;
using platform::fake::FakeBackend;

class Startup : public ::testing::Test {
 protected:
  void SetUp() override { backend_.data_dir = folder_.data; }

  // Each start runs on a fresh host, kept for the test to read afterwards.
  int start(app::DefinitionParts parts = {}) {
    host_ = std::make_unique<app::Host>();
    return app::run(backend_, *host_, std::move(parts), errors_);
  }
  void write_queue_file(std::string_view text) {
    std::filesystem::create_directories(*backend_.data_dir);
    std::ofstream(*backend_.data_dir / "offline_sadhna_queue.json") << text;
  }
  std::size_t queued() {
    auto access = host_->queue.lock();
    return access ? (*access)->size() : 0;
  }
  static std::ptrdiff_t position(const std::vector<std::string>& calls, std::string_view call) {
    auto it = std::find(calls.begin(), calls.end(), call);
    return it == calls.end() ? -1 : it - calls.begin();
  }

  TemporaryFolder folder_;
  FakeBackend backend_;
  std::unique_ptr<app::Host> host_;
  std::ostringstream errors_;
};

TEST_F(Startup, AttachesServicesInOrderThenSetsUpWindowBeforeTray) {
  EXPECT_EQ(start(), 0);
  EXPECT_EQ(errors_.str(), "");
  const auto app = backend_.app();
  ASSERT_NE(app, nullptr);

  using platform::ServiceKind;
  EXPECT_EQ(app->definition().services,
            (std::vector<ServiceKind>{ServiceKind::opener, ServiceKind::notifications,
                                      ServiceKind::updater, ServiceKind::launch_at_login,
                                      ServiceKind::hotkeys}));
  ASSERT_EQ(app->fake_hotkeys().registered().size(), 1u);
  EXPECT_EQ(platform::fake::describe(app->fake_hotkeys().registered()[0]), "Control+Shift+S");

  // The shield starts lowered, the queue empty.
  auto shield = host_->shield.lock();
  ASSERT_TRUE(shield.has_value());
  EXPECT_FALSE(**shield);
  EXPECT_EQ(queued(), 0u);

  // The tray icon exists before the loop; the window is created before the tray menu.
  const auto calls = app->calls();
  const auto tray = position(calls, "tray.create main");
  const auto run = position(calls, "runtime.run");
  const auto window = position(calls, "app.create_window main");
  const auto menu = position(calls, "tray.main.set_menu");
  EXPECT_TRUE(tray >= 0 && tray < run && run < window && window < menu)
      << ::testing::PrintToString(calls);

  auto main = app->fake_window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->visible());
  EXPECT_EQ(main->current_url(), "quellora://localhost/index.html");
  EXPECT_TRUE(main->request_close());  // the window rules are in place
  EXPECT_FALSE(main->visible());
}

TEST_F(Startup, RunsUntilExitAndReturnsItsCodeWhileTheWindowIsHidden) {
  backend_.while_running = [](FakeApplication& app) {
    app.fake_window("main")->request_close();
    EXPECT_TRUE(app.press_hotkey(platform::KeyState::pressed));  // the hotkey is wired
    EXPECT_TRUE(app.fake_window("main")->visible());
    app.click_menu("quit");
  };
  EXPECT_EQ(start(), 0);
  EXPECT_EQ(backend_.app()->exit_code(), 0);

  backend_.while_running = [](FakeApplication& app) { (void)app.exit(7); };
  EXPECT_EQ(start(), 7);
  EXPECT_EQ(errors_.str(), "");
}

TEST_F(Startup, LoadsTheQueueFileBeforeTheWindowAndIgnoresAForeignOne) {
  write_queue_file(
      R"([{"client_session_uuid":"6f1c2a8e-1d4b-4c3a-9e2f-0a1b2c3d4e5f","duration_minutes":20}])");
  backend_.after_build = [](FakeApplication& app) { app.fail("create_window", "no display"); };
  EXPECT_EQ(start(), 1);
  EXPECT_EQ(queued(), 1u);  // loaded although setup stopped at the window

  write_queue_file(R"({"client_session_uuid":"6f1c2a8e-1d4b-4c3a-9e2f-0a1b2c3d4e5f"})");
  backend_.after_build = nullptr;
  errors_.str("");
  EXPECT_EQ(start(), 0);
  EXPECT_EQ(queued(), 0u);
  EXPECT_EQ(errors_.str(), "");
}

struct Stop {
  const char* name;
  std::function<void(app::DefinitionParts&, FakeBackend&)> arrange;
  std::string text;
  bool built;
};

TEST_F(Startup, StopsWithItsFixedTexts) {
  const auto on_app = [](std::function<void(FakeApplication&)> inject) {
    return [inject](app::DefinitionParts&, FakeBackend& backend) { backend.after_build = inject; };
  };
  const Stop stops[] = {
      {"unparsable hotkey", [](app::DefinitionParts& p, FakeBackend&) { p.hotkey = "Ctrl+Shift+"; },
       "the sadhna hotkey\n", false},
      {"build fails", [](app::DefinitionParts&, FakeBackend& b) { b.fail("build", "no display"); },
       "error while building Quellora\n", false},
      {"no main window entry",
       [](app::DefinitionParts& p, FakeBackend&) { p.config.windows.clear(); },
       "the main window config\n", true},
      {"window creation fails",
       on_app([](FakeApplication& a) { a.fail("create_window", "no display"); }),
       "Failed to setup app: no display\n", true},
      {"tray icon update fails",
       on_app([](FakeApplication& a) { a.fake_tray("main")->fail("set_menu", "icon gone"); }),
       "Failed to setup app: icon gone\n", true},
  };
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.name);
    FakeBackend backend;
    backend.data_dir = backend_.data_dir;
    app::DefinitionParts parts;
    stop.arrange(parts, backend);
    std::ostringstream errors;
    app::Host host;
    EXPECT_EQ(app::run(backend, host, std::move(parts), errors), 1);
    EXPECT_EQ(errors.str(), stop.text);
    EXPECT_EQ(backend.app() != nullptr, stop.built);
    if (backend.app()) {
      EXPECT_FALSE(backend.app()->exit_code().has_value());
    }
  }
}

}  // namespace
}  // namespace quellora::testing
