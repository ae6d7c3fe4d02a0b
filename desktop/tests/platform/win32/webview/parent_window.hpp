#pragma once
// A parent for a view under test: a message-only window, as Wine without a display makes no
// other.

#include <windows.h>

namespace quellora::testing {

struct ParentWindow {
  ParentWindow() {
    WNDCLASSW type{};
    type.lpfnWndProc = ::DefWindowProcW;
    type.hInstance = ::GetModuleHandleW(nullptr);
    type.lpszClassName = L"QuelloraTestParent";
    ::RegisterClassW(&type);  // already registered by an earlier test: the same class
    handle = ::CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               type.hInstance, nullptr);
  }
  ~ParentWindow() { ::DestroyWindow(handle); }
  ParentWindow(const ParentWindow&) = delete;
  ParentWindow& operator=(const ParentWindow&) = delete;
  HWND handle = nullptr;
};

}  // namespace quellora::testing
