#pragma once
// The modifiers of an accelerator as RegisterHotKey's flags, and a key the frame sees with the
// modifiers held with it.

#include <windows.h>

#include <cstdint>

#include "platform/services.hpp"

namespace quellora::platform::win32 {

// The MOD_ flags of RegisterHotKey for the accelerator's modifiers.
UINT hotkey_modifiers_of(std::uint8_t modifiers);

// The key a window sees, with the modifiers held now (GetKeyState of the thread's input).
Accelerator accelerator_of_key_down(UINT virtual_key);

}  // namespace quellora::platform::win32
