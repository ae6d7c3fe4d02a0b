#pragma once
// Global hotkeys as passive key grabs on the X root window. Key-down and key-up both reach
// the handler, on the UI thread (a GDK event filter sees the grabbed key events).

#include <functional>
#include <vector>

#include "platform/held_key.hpp"
#include "platform/services.hpp"

namespace quellora::platform::gtk {

class X11Hotkeys final : public Hotkeys {
 public:
  X11Hotkeys();
  ~X11Hotkeys() override;
  X11Hotkeys(const X11Hotkeys&) = delete;
  X11Hotkeys& operator=(const X11Hotkeys&) = delete;

  // Fails when the key is unknown or another client already grabs the combination.
  Result<void> register_hotkey(const Accelerator& accelerator,
                               std::function<void(KeyState)> handler) override;

  struct Binding {
    unsigned keycode = 0;
    unsigned modifiers = 0;  // X modifier mask
    HeldKey held;
    std::function<void(KeyState)> handler;
  };

 private:
  std::vector<Binding> bindings_;
  bool filter_installed_ = false;
};

}  // namespace quellora::platform::gtk
