#pragma once
// Our key codes as Windows virtual keys and back, for the hotkey's registration and for the
// keys a view reports. The only place the two are matched.

#include <windows.h>

#include <cstdint>

#include "platform/keys.hpp"
#include "platform/services.hpp"

namespace quellora::platform::win32 {

// The virtual key of `key`, or 0 when it has none.
UINT virtual_key_of(Key key);
Key key_of_virtual_key(UINT virtual_key);

// The MOD_ flags of RegisterHotKey for the accelerator's modifiers.
UINT hotkey_modifiers_of(std::uint8_t modifiers);

// The key a window sees, with the modifiers held now (GetKeyState of the thread's input).
Accelerator accelerator_of_key_down(UINT virtual_key);

}  // namespace quellora::platform::win32
