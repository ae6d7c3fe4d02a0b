#include <gtest/gtest.h>

#include <algorithm>

#include "build_config.hpp"
#include "lib/bridge_js.hpp"
#include "lib/config.hpp"

namespace quellora::app {
namespace {

TEST(Config, PolicyListsEachDirectiveInOrderWithTheShellsChannelAndTheSite) {
  const std::string site(site_origin());
  EXPECT_EQ(app_config().content_security_policy,
            "default-src 'self' ipc: ipc://localhost; script-src 'self'; "
            "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob: " +
                site + "; font-src 'self' data:; media-src 'self' blob: data:; " +
                "connect-src 'self' ipc: ipc://localhost " + site);
}

TEST(Config, SiteOriginIsABareHttpsOriginOfTheSiteHost) {
  const std::string origin(site_origin());
  ASSERT_TRUE(origin.starts_with("https://" + std::string(site_host())));
  const std::string rest = origin.substr(8 + site_host().size());
  EXPECT_TRUE(rest.empty() || (rest[0] == ':' && rest != ":443")) << origin;
  EXPECT_EQ(www_host(), "www." + std::string(site_host()));
}

TEST(Config, MainWindowEntry) {
  const auto config = app_config();
  ASSERT_EQ(config.windows.size(), 1u);
  const platform::WindowConfig* w = config.window("main");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->url, "index.html");
  EXPECT_EQ(w->title, "Quellora");
  EXPECT_EQ(w->inner_size.width, 1200);
  EXPECT_EQ(w->inner_size.height, 800);
  EXPECT_EQ(w->min_inner_size.width, 960);
  EXPECT_EQ(w->min_inner_size.height, 640);
  EXPECT_TRUE(w->centred && w->visible && w->focus && w->focusable);
  EXPECT_TRUE(w->resizable && w->closable && w->decorations && w->drag_drop);
  EXPECT_FALSE(w->fullscreen || w->maximized || w->always_on_top || w->always_on_bottom ||
               w->visible_on_all_workspaces || w->skip_taskbar);
  EXPECT_EQ(w->theme, platform::Theme::dark);
  EXPECT_EQ(w->background.red, 13);
  EXPECT_EQ(w->background.green, 11);
  EXPECT_EQ(w->background.blue, 9);
  EXPECT_EQ(w->background.alpha, 255);
}

TEST(Config, IdentityTrayAndUpdater) {
  const auto config = app_config();
  EXPECT_EQ(config.identity.product_name, "Quellora");
  EXPECT_EQ(config.identity.version, "1.1.0");
  EXPECT_EQ(config.identity.identifier, "org.vmrk.quellora");
  EXPECT_EQ(config.identity.package_name, "quellora");

  ASSERT_EQ(config.trays.size(), 1u);
  EXPECT_EQ(config.trays[0].id, "main");
  EXPECT_EQ(config.trays[0].icon_path, "icons/icon-32.png");
  EXPECT_EQ(config.trays[0].tooltip, "Quellora Vova-Radodev");
  EXPECT_FALSE(config.trays[0].title.has_value());

  ASSERT_EQ(config.updater.endpoints.size(), 1u);
  EXPECT_EQ(config.updater.endpoints[0],
            std::string(site_origin()) +
                "/api.php?action=desktop_update&target={{target}}&arch={{arch}}"
                "&current_version={{current_version}}");
  EXPECT_EQ(config.updater.public_key, build::kUpdaterPublicKey);
  EXPECT_EQ(config.updater.windows_install_mode, "passive");
}

TEST(Config, BridgeScriptIsEmbeddedForTheSiteHost) {
  const std::string_view script = bridge_js();
  EXPECT_NE(script.find("'" + std::string(site_host()) + "'"), std::string_view::npos);
  EXPECT_EQ(script.find("@QUELLORA_"), std::string_view::npos);
  EXPECT_NE(script.find("__vmrkDesktopBridge"), std::string_view::npos);
}

}  // namespace
}  // namespace quellora::app
