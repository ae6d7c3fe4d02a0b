#pragma once
// The global hotkey: RegisterHotKey on the application's message window, with MOD_NOREPEAT so
// a held key is one press. Windows reports only the press (WM_HOTKEY); the release is seen by
// watching the key's state on a short timer, which runs only while the key is held.

#include <windows.h>

#include <functional>
#include <vector>

#include "platform/held_key.hpp"
#include "platform/services.hpp"

namespace quellora::platform::win32 {

class Win32Hotkeys final : public Hotkeys {
 public:
  // `window` receives WM_HOTKEY and WM_TIMER; its owner passes them to `handle`.
  explicit Win32Hotkeys(HWND window) : window_(window) {}
  ~Win32Hotkeys() override;

  Result<void> register_hotkey(const Accelerator& accelerator,
                               std::function<void(KeyState)> handler) override;

  // True when the message was one of the hotkeys'.
  bool handle(UINT message, WPARAM wparam);

 private:
  struct Binding {
    int id;
    UINT virtual_key;
    std::function<void(KeyState)> handler;
    HeldKey held;
  };
  void watch_release(Binding& binding);

  HWND window_;
  std::vector<Binding> bindings_;
};

// How often a held hotkey's key is looked at, in milliseconds.
inline constexpr UINT kReleasePollMs = 30;

}  // namespace quellora::platform::win32
