#pragma once
// Owners for the Win32 objects the backend makes: every handle has exactly one, and the object
// goes when its owner does.

#include <windows.h>

#include <memory>
#include <type_traits>

namespace quellora::platform::win32 {

struct WindowDestroyer {
  void operator()(HWND window) const noexcept { ::DestroyWindow(window); }
};
struct MenuDestroyer {
  void operator()(HMENU menu) const noexcept { ::DestroyMenu(menu); }
};
struct IconDestroyer {
  void operator()(HICON icon) const noexcept { ::DestroyIcon(icon); }
};
struct BrushDestroyer {
  void operator()(HBRUSH brush) const noexcept { ::DeleteObject(brush); }
};
struct HandleCloser {
  void operator()(HANDLE handle) const noexcept { ::CloseHandle(handle); }
};

using WindowHandle = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;
using MenuHandle = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDestroyer>;
using IconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;
using BrushHandle = std::unique_ptr<std::remove_pointer_t<HBRUSH>, BrushDestroyer>;
using KernelHandle = std::unique_ptr<void, HandleCloser>;

}  // namespace quellora::platform::win32
