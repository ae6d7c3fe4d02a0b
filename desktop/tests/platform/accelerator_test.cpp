#include <gtest/gtest.h>

#include "platform/services.hpp"

namespace quellora::platform {
namespace {

constexpr std::uint8_t kCtrl = Accelerator::control, kShift = Accelerator::shift,
                       kAlt = Accelerator::alt, kSuper = Accelerator::super;

struct Parsed {
  const char* text;
  std::uint8_t modifiers;
  const char* key;
};

TEST(Accelerator, ReadsModifiersAndOneKeyInAnyCase) {
  const Parsed cases[] = {
      {"CommandOrControl+Shift+S", kCtrl | kShift, "s"},
      {"cmdorctrl+shift+s", kCtrl | kShift, "s"},
      {"Cmd+Alt+Delete", kCtrl | kAlt, "Delete"},
      {"Command+Option+1", kCtrl | kAlt, "1"},
      {"CTRL+Super+Space", kCtrl | kSuper, "space"},
      {"Meta+F12", kSuper, "F12"},
      {"Shift+f24", kShift, "F24"},
      {"Control+Plus", kCtrl, "plus"},
      {"Alt+Enter", kAlt, "Return"},
      {"Esc", 0, "Escape"},
      {"Ctrl+Shift+ArrowUp", kCtrl | kShift, "Up"},
      {"Ctrl+Ctrl+x", kCtrl, "x"},
      {"PageDown", 0, "Page_Down"},
  };
  for (const Parsed& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_accelerator(c.text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
    EXPECT_EQ(parsed->modifiers, c.modifiers);
    EXPECT_EQ(parsed->key, c.key);
  }
}

TEST(Accelerator, RefusesEmptyPartsSecondKeysAndUnknownNames) {
  for (const char* text :
       {"", "+", "Ctrl+", "+S", "Ctrl++S", "Ctrl+Shift", "Ctrl+A+B", "S+Shift", "Hyper+S",
        "Ctrl+F25", "Ctrl+F0", "Ctrl+F01", "Ctrl+é", "Ctrl+Shift+SS", "Ctrl+ S", "AltGr+S"}) {
    SCOPED_TRACE(text);
    const auto parsed = parse_accelerator(text);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_NE(parsed.error().message.find("invalid accelerator"), std::string::npos);
  }
}

}  // namespace
}  // namespace quellora::platform
