#include "platform/win32/key_modifiers.hpp"

#include "platform/win32/virtual_keys.hpp"

namespace quellora::platform::win32 {
namespace {

bool held(int virtual_key) { return (::GetKeyState(virtual_key) & 0x8000) != 0; }

}  // namespace

UINT hotkey_modifiers_of(std::uint8_t modifiers) {
  UINT flags = 0;
  if (modifiers & Accelerator::control) flags |= MOD_CONTROL;
  if (modifiers & Accelerator::shift) flags |= MOD_SHIFT;
  if (modifiers & Accelerator::alt) flags |= MOD_ALT;
  if (modifiers & Accelerator::super) flags |= MOD_WIN;
  return flags;
}

Accelerator accelerator_of_key_down(UINT virtual_key) {
  Accelerator accelerator{.modifiers = 0, .key = key_of_virtual_key(virtual_key)};
  if (held(VK_CONTROL)) accelerator.modifiers |= Accelerator::control;
  if (held(VK_SHIFT)) accelerator.modifiers |= Accelerator::shift;
  if (held(VK_MENU)) accelerator.modifiers |= Accelerator::alt;
  if (held(VK_LWIN) || held(VK_RWIN)) accelerator.modifiers |= Accelerator::super;
  return accelerator;
}

}  // namespace quellora::platform::win32
