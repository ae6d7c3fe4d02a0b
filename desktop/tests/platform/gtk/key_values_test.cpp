// The key codes in the Linux backend's forms: the toolkit's key values (which the X11 key grab
// takes as keysyms), the portal's trigger text, and the key a window's key event names.

#include <gdk/gdk.h>
#include <gtest/gtest.h>
// After GoogleTest, whose own names X's macros (None) would replace.
#include <X11/Xlib.h>

#include <string>
#include <utility>

#include "platform/gtk/dbus/portal_hotkeys.hpp"
#include "platform/gtk/key_values.hpp"
#include "platform/services.hpp"

namespace quellora::platform::gtk {
namespace {

// Every code has a key value of its own, which X reads as the keysym of the same name (the key
// grab relies on the two numberings being one), and a key event with that value, typed with
// Shift or without, is reported as that code again.
TEST(KeyValues, EveryKeyHasAKeysymThatReadsBackAsTheKey) {
  for (auto code = std::to_underlying(Key::unknown) + 1; code <= std::to_underlying(kLastKey);
       ++code) {
    const auto key = static_cast<Key>(code);
    SCOPED_TRACE(key_name(key));
    const guint keyval = keyval_of(key);
    ASSERT_NE(keyval, 0u);
    const char* name = gdk_keyval_name(keyval);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(XStringToKeysym(name), keyval) << name;
    EXPECT_EQ(key_of_keyval(keyval), key) << name;
    EXPECT_EQ(key_of_keyval(gdk_keyval_to_upper(keyval)), key) << name;
  }
  EXPECT_EQ(keyval_of(Key::unknown), 0u);
}

TEST(KeyValues, KeyEventsTheProgramHasNoCodeForAreUnknown) {
  const struct {
    guint keyval;
    Key key;
  } rows[] = {
      {GDK_KEY_Q, Key::q},
      {GDK_KEY_ISO_Left_Tab, Key::tab},  // Shift+Tab
      {GDK_KEY_Return, Key::enter},
      {GDK_KEY_KP_Enter, Key::unknown},
      {GDK_KEY_exclam, Key::unknown},  // what Shift+1 types
      {GDK_KEY_Cyrillic_shorti, Key::unknown},
      {GDK_KEY_F25, Key::unknown},
      {GDK_KEY_Shift_L, Key::unknown},
      {GDK_KEY_VoidSymbol, Key::unknown},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(gdk_keyval_name(row.keyval));
    EXPECT_EQ(key_of_keyval(row.keyval), row.key);
  }
}

// The portal takes its preferred trigger in the shortcut notation: the modifiers by their upper-
// case names in a fixed order, then the key by its keysym name.
TEST(PortalTrigger, WritesModifiersThenTheKeysymName) {
  const struct {
    const char* accelerator;
    const char* trigger;
  } rows[] = {
      {"CommandOrControl+Shift+S", "CTRL+SHIFT+s"},
      {"Super+Shift+Alt+Ctrl+A", "CTRL+ALT+SHIFT+LOGO+a"},
      {"Ctrl+7", "CTRL+7"},
      {"Alt+F24", "ALT+F24"},
      {"Ctrl+PageUp", "CTRL+Page_Up"},
      {"Shift+Quote", "SHIFT+apostrophe"},
      {"Backquote", "grave"},
      {"Ctrl+Enter", "CTRL+Return"},
      {"Esc", "Escape"},
      {"Backspace", "BackSpace"},
      {"Ctrl+Delete", "CTRL+Delete"},
      {"Super+Space", "LOGO+space"},
      {"ArrowLeft", "Left"},
      {"BracketRight", "bracketright"},
      {"PrintScreen", "Print"},
      {"NumLock", "Num_Lock"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.accelerator);
    const auto accelerator = parse_accelerator(row.accelerator);
    ASSERT_TRUE(accelerator.has_value()) << accelerator.error().message;
    EXPECT_EQ(PortalHotkeys::trigger_text(*accelerator), row.trigger);
  }
}

constexpr std::uint8_t held(int modifiers) { return static_cast<std::uint8_t>(modifiers); }

// Without a display GTK counts only Control, Shift and Alt as modifiers, so Super is left out.
TEST(KeyValues, AKeyEventIsItsKeyWithTheModifiersHeldAndNoLocks) {
  const struct {
    guint keyval;
    guint state;
    Accelerator expected;
  } rows[] = {
      {GDK_KEY_q, GDK_CONTROL_MASK, {Accelerator::control, Key::q}},
      {GDK_KEY_Q,
       GDK_SHIFT_MASK | GDK_CONTROL_MASK,
       {held(Accelerator::control | Accelerator::shift), Key::q}},
      {GDK_KEY_F5, GDK_MOD2_MASK | GDK_LOCK_MASK, {0, Key::f5}},  // NumLock and CapsLock
      {GDK_KEY_a,
       GDK_MOD1_MASK | GDK_SHIFT_MASK,
       {held(Accelerator::alt | Accelerator::shift), Key::a}},
      {GDK_KEY_dead_acute, 0, {0, Key::unknown}},
  };
  for (const auto& row : rows) {
    GdkEventKey event{};
    event.type = GDK_KEY_PRESS;
    event.keyval = row.keyval;
    event.state = row.state;
    EXPECT_EQ(accelerator_of(event), row.expected) << row.keyval;
  }
}

}  // namespace
}  // namespace quellora::platform::gtk
