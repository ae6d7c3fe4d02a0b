#pragma once
// The platform's key codes as the toolkit's key values, both ways. GDK's key values are X
// keysyms, number for number, so the X11 key grab and the portal's trigger text take theirs
// from here too.

#include <gdk/gdk.h>

#include "platform/keys.hpp"
#include "platform/services.hpp"

namespace quellora::platform::gtk {

// The key value of `key`; 0 for Key::unknown.
guint keyval_of(Key key);
// The key a key event's value names, read as its lower-case value (Shift+Q is `q`, Shift+Tab
// is `tab`); Key::unknown for a key the platform has no code for.
Key key_of_keyval(guint keyval);
// A key event as the core names keys: its key code and the modifiers (Control, Shift, Alt,
// Super) held with it; locks such as NumLock are not modifiers.
Accelerator accelerator_of(const GdkEventKey& event);

}  // namespace quellora::platform::gtk
