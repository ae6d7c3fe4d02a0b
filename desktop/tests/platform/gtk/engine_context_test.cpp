// Whether the engine is offered WebGL: only where a GPU's render node is there to serve it.

#include "platform/gtk/webkit/engine_context.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quellora::platform::gtk {
namespace {

TEST(EngineContext, WebGlOnlyWithARenderNode) {
  const struct {
    const char* name;
    bool folder;
    std::vector<std::string> nodes;
    bool expected;
  } cases[] = {
      {"no device folder (a container, a virtual display)", false, {}, false},
      {"an empty device folder", true, {}, false},
      {"a display card without a render node", true, {"card0"}, false},
      {"a card and its render node", true, {"card0", "renderD128"}, true},
      {"a render node alone", true, {"renderD129"}, true},
  };
  const auto root =
      std::filesystem::temp_directory_path() /
      ("quellora-render-node-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(root);
    const auto devices = root / "dri";
    if (c.folder) std::filesystem::create_directories(devices);
    for (const auto& node : c.nodes) std::ofstream(devices / node).put('\n');
    EXPECT_EQ(has_render_node(devices), c.expected);
  }
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace quellora::platform::gtk
