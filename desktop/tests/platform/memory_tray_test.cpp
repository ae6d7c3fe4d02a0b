// The tray an entry gets when the desktop cannot show one, and the title an entry without one
// shows: the same for every backend.
#include "platform/memory_tray.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace quellora::testing {
namespace {

TEST(MemoryTray, AnEntryTheDesktopCannotShowStillTakesItsMenu) {
  platform::TrayConfig config;
  config.id = "main";
  const auto kept = platform::shown_or_kept(base::fail("no session bus"), config);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->id(), "main");
  EXPECT_FALSE(kept->has_host());
  ASSERT_TRUE(kept->set_menu({platform::MenuEntry::text_item("count", "connecting")}));
  EXPECT_TRUE(kept->set_label("count", "27"));
  EXPECT_TRUE(kept->set_tooltip("tip"));
  const auto missing = kept->set_label("quit", "Quit");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "the menu has no item quit");

  // A tray the backend could show is the one the entry gets.
  const platform::TrayPtr shown = std::make_shared<platform::MemoryTray>("shown");
  EXPECT_EQ(platform::shown_or_kept(shown, config), shown);
}

TEST(MemoryTray, AnEntryWithoutATitleShowsTheProductsName) {
  platform::Identity identity;
  identity.product_name = "Product";
  platform::TrayConfig config;
  EXPECT_EQ(platform::tray_title(config, identity), "Product");
  config.title = "Own";
  EXPECT_EQ(platform::tray_title(config, identity), "Own");
}

}  // namespace
}  // namespace quellora::testing
