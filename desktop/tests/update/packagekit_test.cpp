// Handing a .deb to PackageKit on a private system bus, against a recording stand-in.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "shell/gtk/packagekit.hpp"

namespace quellora::shell::gtk {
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
    deb_ = dir_ / "quellora.deb";
    std::ofstream(deb_) << "!<arch>\ndebian-binary   ";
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
  std::string log() const {
    std::stringstream s;
    s << std::ifstream(dir_ / "packagekit.jsonl").rdbuf();
    return s.str();
  }

  fs::path dir_;
  fs::path deb_;
  GTestDBus* bus_ = nullptr;
  GSubprocess* fake_ = nullptr;
};

TEST_F(PackageKit, InstallsTheFileItWasGiven) {
  start_fake("success");
  const auto done = install_with_packagekit(deb_, std::chrono::seconds(20));
  EXPECT_TRUE(done) << done.error().message;
  EXPECT_EQ(log(), "{\"flags\": 0, \"files\": [\"" + deb_.string() + "\"], \"sizes\": [24]}\n");
}

TEST_F(PackageKit, RefusalSilenceAndAbsenceFail) {
  EXPECT_FALSE(install_with_packagekit(deb_, std::chrono::seconds(20)));  // no PackageKit
  start_fake("refuse");
  EXPECT_FALSE(install_with_packagekit(deb_, std::chrono::seconds(20)));
  g_subprocess_force_exit(fake_);
  g_subprocess_wait(fake_, nullptr, nullptr);
  g_clear_object(&fake_);
  start_fake("silent");
  EXPECT_FALSE(install_with_packagekit(deb_, std::chrono::seconds(1)));

  // Cancelled from another thread (quit), the wait ends long before its deadline.
  GCancellable* cancellable = g_cancellable_new();
  std::thread quit([cancellable] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    g_cancellable_cancel(cancellable);
  });
  EXPECT_FALSE(install_with_packagekit(deb_, std::chrono::hours(1), cancellable));
  quit.join();
  g_object_unref(cancellable);
}

}  // namespace
}  // namespace quellora::shell::gtk
