#include "platform/win32/hotkeys.hpp"

#include "platform/win32/key_modifiers.hpp"
#include "platform/win32/system_error.hpp"
#include "platform/win32/virtual_keys.hpp"

namespace quellora::platform::win32 {
namespace {

// Hotkey ids and their release timers share the number; 0xBFFF is the highest id a program's
// own hotkeys may take.
constexpr int kFirstId = 0x5100;

bool key_down(UINT virtual_key) {
  return (::GetAsyncKeyState(static_cast<int>(virtual_key)) & 0x8000) != 0;
}

}  // namespace

Win32Hotkeys::~Win32Hotkeys() {
  for (const Binding& binding : bindings_) {
    if (binding.held.down()) ::KillTimer(window_, static_cast<UINT_PTR>(binding.id));
    ::UnregisterHotKey(window_, binding.id);
  }
}

Result<void> Win32Hotkeys::register_hotkey(const Accelerator& accelerator,
                                           std::function<void(KeyState)> handler) {
  const UINT virtual_key = virtual_key_of(accelerator.key);
  if (virtual_key == 0) return fail("the hotkey's key has no virtual key");
  const int id = kFirstId + static_cast<int>(bindings_.size());
  const UINT modifiers = hotkey_modifiers_of(accelerator.modifiers) | MOD_NOREPEAT;
  if (!::RegisterHotKey(window_, id, modifiers, virtual_key))
    return std::unexpected(last_error("cannot register the hotkey"));
  bindings_.push_back({id, virtual_key, std::move(handler), HeldKey{}});
  return {};
}

bool Win32Hotkeys::handle(UINT message, WPARAM wparam) {
  if (message != WM_HOTKEY && message != WM_TIMER) return false;
  for (Binding& binding : bindings_) {
    if (static_cast<WPARAM>(binding.id) != wparam) continue;
    if (message == WM_HOTKEY) {
      if (!binding.held.changes(KeyState::pressed)) return true;  // still down since its press
      if (binding.handler) binding.handler(KeyState::pressed);
      watch_release(binding);
    } else if (!key_down(binding.virtual_key) && binding.held.changes(KeyState::released)) {
      ::KillTimer(window_, static_cast<UINT_PTR>(binding.id));
      if (binding.handler) binding.handler(KeyState::released);
    }
    return true;
  }
  return false;
}

void Win32Hotkeys::watch_release(Binding& binding) {
  if (::SetTimer(window_, static_cast<UINT_PTR>(binding.id), kReleasePollMs, nullptr)) return;
  // Without a timer the release cannot be seen: report it at once, so no press stays open.
  if (binding.held.changes(KeyState::released) && binding.handler)
    binding.handler(KeyState::released);
}

}  // namespace quellora::platform::win32
