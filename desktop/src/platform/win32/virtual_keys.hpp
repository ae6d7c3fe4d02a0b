#pragma once
// The platform's key codes as Win32 virtual keys, both ways: what RegisterHotKey is given and
// what a key event in the web view reports. Virtual keys name the key, not the character it
// types, as our codes do.

#include <cstdint>

#include "platform/keys.hpp"

namespace quellora::platform::win32 {

// The virtual key of `key`; 0 for Key::unknown.
std::uint16_t virtual_key_of(Key key);
// The key a virtual key names; Key::unknown for one the platform has no code for.
Key key_of_virtual_key(std::uint32_t virtual_key);
// The Accelerator modifiers held now, as this thread's input state has them (GetKeyState): what
// a key event in a window is pressed with.
std::uint8_t held_modifiers();

}  // namespace quellora::platform::win32
