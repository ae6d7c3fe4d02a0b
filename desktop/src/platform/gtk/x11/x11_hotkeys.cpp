#include "platform/gtk/x11/x11_hotkeys.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <array>
#include <string>

#include "platform/gtk/guarded_callback.hpp"
#include "platform/gtk/key_values.hpp"

namespace quellora::platform::gtk {
namespace {

constexpr unsigned kRelevantModifiers = ControlMask | ShiftMask | Mod1Mask | Mod4Mask;
// A grab matches the exact modifier state, so the lock keys need grabs of their own.
constexpr std::array<unsigned, 4> kLockVariants = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

unsigned x_modifiers(std::uint8_t modifiers) {
  unsigned mask = 0;
  if (modifiers & Accelerator::control) mask |= ControlMask;
  if (modifiers & Accelerator::shift) mask |= ShiftMask;
  if (modifiers & Accelerator::alt) mask |= Mod1Mask;
  if (modifiers & Accelerator::super) mask |= Mod4Mask;
  return mask;
}

GdkFilterReturn filter_key_events(GdkXEvent* native, GdkEvent*, gpointer data) {
  return guarded(GDK_FILTER_CONTINUE, [&] {
    auto* event = static_cast<XEvent*>(native);
    if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
    auto* bindings = static_cast<std::vector<X11Hotkeys::Binding>*>(data);
    const XKeyEvent& key = event->xkey;
    for (auto& binding : *bindings) {
      if (key.keycode != binding.keycode) continue;
      if (event->type == KeyPress) {
        if ((key.state & kRelevantModifiers) != binding.modifiers) continue;
        // A held key repeats its key-down (auto-repeat is detectable, so no key-up comes in
        // between).
        if (binding.held.changes(KeyState::pressed)) binding.handler(KeyState::pressed);
        return GDK_FILTER_REMOVE;
      }
      // On release the modifiers may already be up: the keycode alone decides.
      if (!binding.held.changes(KeyState::released)) continue;
      binding.handler(KeyState::released);
      return GDK_FILTER_REMOVE;
    }
    return GDK_FILTER_CONTINUE;
  });
}

}  // namespace

X11Hotkeys::X11Hotkeys() { bindings_.reserve(8); }

X11Hotkeys::~X11Hotkeys() {
  if (filter_installed_) gdk_window_remove_filter(nullptr, filter_key_events, &bindings_);
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  const ::Window root = DefaultRootWindow(x);
  gdk_x11_display_error_trap_push(display);
  for (const auto& binding : bindings_)
    for (unsigned lock : kLockVariants)
      XUngrabKey(x, binding.keycode, binding.modifiers | lock, root);
  gdk_x11_display_error_trap_pop_ignored(display);
}

Result<void> X11Hotkeys::register_hotkey(const Accelerator& accelerator,
                                         std::function<void(KeyState)> handler) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return fail("global hotkeys need an X11 display");
  if (bindings_.size() == bindings_.capacity()) return fail("too many global hotkeys");
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  // Without this a held key arrives as key-up, key-down pairs that look like new presses.
  Bool detectable = False;
  XkbSetDetectableAutoRepeat(x, True, &detectable);
  // GDK's key values are X keysyms.
  const KeySym sym = keyval_of(accelerator.key);
  const KeyCode keycode = sym == NoSymbol ? 0 : XKeysymToKeycode(x, sym);
  if (keycode == 0) return fail("no key " + key_name(accelerator.key) + " on this keyboard");
  const unsigned modifiers = x_modifiers(accelerator.modifiers);
  const ::Window root = DefaultRootWindow(x);

  // A second client grabbing the same combination gets BadAccess: report it, never crash.
  gdk_x11_display_error_trap_push(display);
  for (unsigned lock : kLockVariants)
    XGrabKey(x, keycode, modifiers | lock, root, False, GrabModeAsync, GrabModeAsync);
  XSync(x, False);
  if (gdk_x11_display_error_trap_pop(display) != 0) {
    gdk_x11_display_error_trap_push(display);
    for (unsigned lock : kLockVariants) XUngrabKey(x, keycode, modifiers | lock, root);
    gdk_x11_display_error_trap_pop_ignored(display);
    return fail("the hotkey is taken by another program");
  }

  // Stable addresses: the filter holds a pointer to the vector (reserved above).
  bindings_.push_back({keycode, modifiers, {}, std::move(handler)});
  if (!filter_installed_) {
    gdk_window_add_filter(nullptr, filter_key_events, &bindings_);
    filter_installed_ = true;
  }
  return {};
}

}  // namespace quellora::platform::gtk
