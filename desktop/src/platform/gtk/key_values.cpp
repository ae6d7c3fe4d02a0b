#include "platform/gtk/key_values.hpp"

#include <gtk/gtk.h>

#include <array>
#include <utility>

namespace quellora::platform::gtk {
namespace {

// The named keys (the letters, the digits and F1–F24 run in order on both sides).
constexpr std::array<std::pair<Key, guint>, 29> kNamedKeys{{
    {Key::space, GDK_KEY_space},
    {Key::tab, GDK_KEY_Tab},
    {Key::enter, GDK_KEY_Return},
    {Key::escape, GDK_KEY_Escape},
    {Key::backspace, GDK_KEY_BackSpace},
    {Key::del, GDK_KEY_Delete},
    {Key::insert, GDK_KEY_Insert},
    {Key::home, GDK_KEY_Home},
    {Key::end, GDK_KEY_End},
    {Key::page_up, GDK_KEY_Page_Up},
    {Key::page_down, GDK_KEY_Page_Down},
    {Key::up, GDK_KEY_Up},
    {Key::down, GDK_KEY_Down},
    {Key::left, GDK_KEY_Left},
    {Key::right, GDK_KEY_Right},
    {Key::plus, GDK_KEY_plus},
    {Key::minus, GDK_KEY_minus},
    {Key::equal, GDK_KEY_equal},
    {Key::comma, GDK_KEY_comma},
    {Key::period, GDK_KEY_period},
    {Key::slash, GDK_KEY_slash},
    {Key::backslash, GDK_KEY_backslash},
    {Key::semicolon, GDK_KEY_semicolon},
    {Key::quote, GDK_KEY_apostrophe},
    {Key::backquote, GDK_KEY_grave},
    {Key::bracket_left, GDK_KEY_bracketleft},
    {Key::bracket_right, GDK_KEY_bracketright},
    {Key::print_screen, GDK_KEY_Print},
    {Key::num_lock, GDK_KEY_Num_Lock},
}};

}  // namespace

guint keyval_of(Key key) {
  if (const auto letter = letter_of(key)) return GDK_KEY_a + static_cast<guint>(*letter - 'a');
  if (const auto digit = digit_of(key)) return GDK_KEY_0 + static_cast<guint>(*digit);
  if (const auto number = function_number_of(key))
    return GDK_KEY_F1 + static_cast<guint>(*number - 1);
  for (const auto& [named, keyval] : kNamedKeys)
    if (named == key) return keyval;
  return 0;
}

Key key_of_keyval(guint keyval) {
  const guint lower = gdk_keyval_to_lower(keyval);
  if (lower >= GDK_KEY_a && lower <= GDK_KEY_z)
    return letter_key(static_cast<char>('a' + (lower - GDK_KEY_a)));
  if (lower >= GDK_KEY_0 && lower <= GDK_KEY_9)
    return digit_key(static_cast<int>(lower - GDK_KEY_0));
  if (lower >= GDK_KEY_F1 && lower <= GDK_KEY_F24)
    return function_key(static_cast<int>(lower - GDK_KEY_F1) + 1);
  // Shift turns Tab into the left tab on X11 and Wayland alike.
  if (lower == GDK_KEY_ISO_Left_Tab) return Key::tab;
  for (const auto& [key, named] : kNamedKeys)
    if (named == lower) return key;
  return Key::unknown;
}

Accelerator accelerator_of(const GdkEventKey& event) {
  const auto state = event.state & gtk_accelerator_get_default_mod_mask();
  Accelerator key;
  if (state & GDK_CONTROL_MASK) key.modifiers |= Accelerator::control;
  if (state & GDK_SHIFT_MASK) key.modifiers |= Accelerator::shift;
  if (state & GDK_MOD1_MASK) key.modifiers |= Accelerator::alt;
  if (state & GDK_SUPER_MASK) key.modifiers |= Accelerator::super;
  key.key = key_of_keyval(event.keyval);
  return key;
}

}  // namespace quellora::platform::gtk
