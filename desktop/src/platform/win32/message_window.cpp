#include "platform/win32/message_window.hpp"

#include "platform/win32/guarded_callback.hpp"
#include "platform/win32/system_error.hpp"

namespace quellora::platform::win32 {

Result<std::unique_ptr<MessageWindow>> MessageWindow::create(Kind kind, const wchar_t* class_name,
                                                             Handler handler) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = class_name;
  if (!::RegisterClassExW(&window_class) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return std::unexpected(last_error("cannot register a window class"));
  std::unique_ptr<MessageWindow> window(new MessageWindow(std::move(handler)));
  const HWND parent = kind == Kind::message_only ? HWND_MESSAGE : nullptr;
  const HWND made = ::CreateWindowExW(0, class_name, L"", kind == Kind::message_only ? 0 : WS_POPUP,
                                      0, 0, 0, 0, parent, nullptr, instance, window.get());
  if (!made) return std::unexpected(last_error("cannot create a window"));
  window->window_.reset(made);
  return window;
}

LRESULT CALLBACK MessageWindow::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<MessageWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self && self->handler_) {
    const auto answer =
        guarded(std::optional<LRESULT>(0), [&] { return self->handler_(message, wparam, lparam); });
    if (answer) return *answer;
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace quellora::platform::win32
