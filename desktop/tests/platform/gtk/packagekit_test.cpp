// Handing a .deb to PackageKit on a private system bus, against a recording stand-in: the
// verdicts, the deadline, quitting, and a package swapped by another process.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/gtk/dbus/packagekit.hpp"
#include "update/package_file.hpp"

namespace quellora::platform::gtk {
namespace {

namespace fs = std::filesystem;

class PackageKit : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("packagekit-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
    // The program finds the system bus through this variable, as on any desktop.
    g_setenv("DBUS_SYSTEM_BUS_ADDRESS", g_test_dbus_get_bus_address(bus_), TRUE);
  }
  // A downloaded, finished package in the private folder, as the updater hands it over.
  // As the updater flow hands it over.
  static Result<void> install(update::TempPackage& deb, std::chrono::seconds deadline,
                              GCancellable* cancellable = nullptr) {
    deb.handed_over();
    return install_with_packagekit(deb, deadline, cancellable);
  }
  update::TempPackage package() const {
    auto file = update::TempPackage::create(dir_ / "updates", "quellora", ".deb", true);
    EXPECT_TRUE(file);
    const std::string_view deb = "!<arch>\ndebian-binary   ";
    EXPECT_TRUE(file->write(std::as_bytes(std::span(deb.data(), deb.size()))));
    EXPECT_TRUE(file->finish());
    return std::move(*file);
  }
  void TearDown() override {
    if (fake_) {
      g_subprocess_force_exit(fake_);
      g_subprocess_wait(fake_, nullptr, nullptr);
      g_object_unref(fake_);
    }
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
    fs::remove_all(dir_);
  }

  void start_fake(const char* mode) {
    const auto log = (dir_ / "packagekit.jsonl").string();
    fake_ = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, nullptr, "/usr/bin/python3",
                             QUELLORA_FAKE_PACKAGEKIT, log.c_str(), mode, nullptr);
    ASSERT_TRUE(fake_);
    GDataInputStream* out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(fake_));
    char* line = g_data_input_stream_read_line(out, nullptr, nullptr, nullptr);
    EXPECT_STREQ(line, "ready");
    g_free(line);
    g_object_unref(out);
  }
  bool wait_for_log(const std::string& text) const {
    for (int i = 0; i < 200; ++i) {
      if (log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  std::string log() const {
    std::stringstream s;
    s << std::ifstream(dir_ / "packagekit.jsonl").rdbuf();
    return s.str();
  }

  fs::path dir_;
  GTestDBus* bus_ = nullptr;
  GSubprocess* fake_ = nullptr;
};

TEST_F(PackageKit, InstallsTheFileItWasGiven) {
  start_fake("success");
  auto deb = package();
  const auto done = install(deb, std::chrono::seconds(20));
  EXPECT_TRUE(done) << done.error().message;
  EXPECT_EQ(log(),
            "{\"flags\": 0, \"files\": [\"" + deb.path().string() + "\"], \"sizes\": [24]}\n");
}

TEST_F(PackageKit, RefusalSilenceAndAbsenceFail) {
  auto deb = package();
  EXPECT_FALSE(install(deb, std::chrono::seconds(20)));  // no PackageKit
  start_fake("refuse");
  EXPECT_FALSE(install(deb, std::chrono::seconds(20)));
  g_subprocess_force_exit(fake_);
  g_subprocess_wait(fake_, nullptr, nullptr);
  g_clear_object(&fake_);
  start_fake("silent");
  // No verdict in time: failed, and the transaction is cancelled rather than left waiting.
  EXPECT_FALSE(install(deb, std::chrono::seconds(1)));
  EXPECT_TRUE(wait_for_log("{\"cancelled\": true}")) << log();

  // Cancelled from another thread (quit), the wait ends long before its deadline.
  GCancellable* cancellable = g_cancellable_new();
  std::thread quit([cancellable] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    g_cancellable_cancel(cancellable);
  });
  EXPECT_FALSE(install(deb, std::chrono::hours(1), cancellable));
  quit.join();
  g_object_unref(cancellable);
}

// Another process of the user swaps the package while PackageKit waits for authorisation
// (it reads the file by its path only afterwards): the transaction is cancelled and fails.
// (Before the hand-over and after the verdict the updater flow checks the file itself.)
TEST_F(PackageKit, ASwappedPackageIsNeverInstalled) {
  start_fake("silent");
  auto deb = package();
  const auto evil = dir_ / "evil.deb";
  std::ofstream(evil) << "!<arch>\ndebian-binary   evil";
  std::thread swap([&] {
    ASSERT_TRUE(wait_for_log("\"files\""));
    fs::rename(evil, deb.path());
  });
  EXPECT_FALSE(install(deb, std::chrono::hours(1)));
  swap.join();
  EXPECT_TRUE(wait_for_log("{\"cancelled\": true}")) << log();
}

}  // namespace
}  // namespace quellora::platform::gtk
