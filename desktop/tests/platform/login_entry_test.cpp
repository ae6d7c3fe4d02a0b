#include "platform/login_entry.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "support/temporary_folder.hpp"

namespace quellora::testing {
namespace {

platform::Identity identity() {
  platform::Identity id;
  id.identifier = "org.example.app";
  id.package_name = "example";
  return id;
}

TEST(LoginEntry, NamedByTheIdentifier) {
  EXPECT_EQ(platform::autostart_entry("/home/u/.config", identity()),
            std::filesystem::path("/home/u/.config") / "autostart" / "org.example.app.desktop");
  EXPECT_EQ(platform::run_value_name(identity()), "org.example.app");
}

// Over a real config folder: what the autostart file holds, and whether the program starts.
TEST(LoginEntry, EnabledWhenTheAutostartEntryExistsAndIsNotHidden) {
  const std::string main = "[Desktop Entry]\nType=Application\nExec=example\n";
  const struct {
    const char* name;
    std::optional<std::string> text;  // none: no file
    bool enabled;
  } cases[] = {
      {"absent", std::nullopt, false},
      {"present", main, true},
      {"hidden", main + "Hidden=true\n", false},
      {"hidden with spaces and CRLF", "[Desktop Entry]\r\nHidden = true\r\n", false},
      {"hidden false", main + "Hidden=false\n", true},
      {"a localised key is another key", main + "Hidden[fr]=true\n", true},
      {"hidden in another group", main + "[Desktop Action new]\nHidden=true\n", true},
      {"a comment", main + "# Hidden=true\n", true},
      {"empty", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    if (c.text) {
      std::filesystem::create_directories(folder.root / "autostart");
      std::ofstream(folder.root / "autostart" / "org.example.app.desktop", std::ios::binary)
          << *c.text;
    }
    // Another program's entry says nothing about this one.
    std::filesystem::create_directories(folder.root / "autostart");
    std::ofstream(folder.root / "autostart" / "example.desktop") << main;
    const auto enabled = platform::autostart_enabled(folder.root, identity());
    ASSERT_TRUE(enabled) << enabled.error().message;
    EXPECT_EQ(*enabled, c.enabled);
  }
}

}  // namespace
}  // namespace quellora::testing
