#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "platform/keys.hpp"
#include "platform/services.hpp"

namespace quellora::platform {
namespace {

constexpr std::uint8_t kCtrl = Accelerator::control, kShift = Accelerator::shift,
                       kAlt = Accelerator::alt, kSuper = Accelerator::super;

struct Parsed {
  const char* text;
  std::uint8_t modifiers;
  Key key;
};

TEST(Accelerator, ReadsModifiersAndOneKeyInAnyCase) {
  const Parsed cases[] = {
      {"CommandOrControl+Shift+S", kCtrl | kShift, Key::s},
      {"cmdorctrl+shift+s", kCtrl | kShift, Key::s},
      {"Cmd+Alt+Delete", kCtrl | kAlt, Key::del},
      {"Command+Option+1", kCtrl | kAlt, Key::digit1},
      {"Ctrl+0", kCtrl, Key::digit0},
      {"Ctrl+9", kCtrl, Key::digit9},
      {"Ctrl+A", kCtrl, Key::a},
      {"Ctrl+z", kCtrl, Key::z},
      {"CTRL+Super+Space", kCtrl | kSuper, Key::space},
      {"Meta+F12", kSuper, Key::f12},
      {"Alt+F1", kAlt, Key::f1},
      {"Shift+f24", kShift, Key::f24},
      {"Control+Plus", kCtrl, Key::plus},
      {"Alt+Enter", kAlt, Key::enter},
      {"Alt+Return", kAlt, Key::enter},
      {"Esc", 0, Key::escape},
      {"Ctrl+Shift+ArrowUp", kCtrl | kShift, Key::up},
      {"Ctrl+Ctrl+x", kCtrl, Key::x},
      {"PageDown", 0, Key::page_down},
      {"Quote", 0, Key::quote},
      {"backquote", 0, Key::backquote},
      {"NUMLOCK", 0, Key::num_lock},
  };
  for (const Parsed& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_accelerator(c.text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
    EXPECT_EQ(parsed->modifiers, c.modifiers);
    EXPECT_EQ(parsed->key, c.key);
  }
}

// Every key code has a name of its own that the parser reads back as that key: a code left out
// of the names, or two codes sharing one, shows here.
TEST(Accelerator, EveryKeyIsWrittenByANameThatReadsBack) {
  std::set<std::string> names;
  for (auto code = std::to_underlying(Key::unknown) + 1; code <= std::to_underlying(kLastKey);
       ++code) {
    const auto key = static_cast<Key>(code);
    const std::string name = key_name(key);
    SCOPED_TRACE(name + " (code " + std::to_string(code) + ")");
    ASSERT_FALSE(name.empty());
    EXPECT_TRUE(names.insert(name).second) << "two keys share the name";
    const auto parsed = parse_accelerator("Shift+" + name);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
    EXPECT_EQ(*parsed, (Accelerator{kShift, key}));
  }
  EXPECT_EQ(key_name(Key::unknown), "");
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
