#include "platform/win32/frame_window.hpp"

#include <dwmapi.h>

#include <string>

#include "platform/channel.hpp"
#include "platform/origins.hpp"
#include "platform/os/windows/wide_text.hpp"
#include "platform/win32/guarded_callback.hpp"
#include "platform/win32/host_application.hpp"
#include "platform/win32/key_modifiers.hpp"
#include "platform/win32/system_error.hpp"
#include "platform/win32/webview/web_view.hpp"

namespace quellora::platform::win32 {
namespace {

constexpr const wchar_t* kFrameClass = L"QuelloraFrame";
constexpr DWORD kFrameStyle = WS_OVERLAPPEDWINDOW;
// DWMWA_USE_IMMERSIVE_DARK_MODE, which older SDK headers do not name.
constexpr DWORD kDarkTitleBar = 20;

int scaled(int logical, UINT dpi) { return MulDiv(logical, static_cast<int>(dpi), 96); }

// The outer size of a frame whose inside is `inner` logical pixels at `dpi`.
SIZE outer_size(Size inner, UINT dpi) {
  RECT rect{0, 0, scaled(inner.width, dpi), scaled(inner.height, dpi)};
  ::AdjustWindowRectExForDpi(&rect, kFrameStyle, FALSE, 0, dpi);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

Result<void> register_frame_class(HICON large, HICON small) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = DefWindowProcW;  // replaced per window once it is ours
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.hIcon = large;
  window_class.hIconSm = small;
  window_class.lpszClassName = kFrameClass;
  if (!::RegisterClassExW(&window_class) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return std::unexpected(last_error("cannot register the window class"));
  return {};
}

}  // namespace

FrameWindow::FrameWindow(HostApplication& app, WindowSpec spec)
    : app_(app), rules_(std::move(spec)) {
  const Rgba& colour = config().background;
  background_.reset(::CreateSolidBrush(RGB(colour.red, colour.green, colour.blue)));
}

FrameWindow::~FrameWindow() {
  view_.reset();
  if (!window_) return;
  ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
  if (destroyed_) (void)window_.release();  // the system destroyed it already
}

Result<std::shared_ptr<FrameWindow>> FrameWindow::create(HostApplication& app, WebEngine& engine,
                                                         WindowSpec spec) {
  std::shared_ptr<FrameWindow> window(new FrameWindow(app, std::move(spec)));
  const std::string start = TRY(start_address(window->config()));
  TRY(window->create_frame());
  TRY(window->create_view(engine));
  const WindowConfig& config = window->config();
  if (config.visible) {
    ::ShowWindow(window->hwnd(), config.focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE);
    if (config.focus) ::SetForegroundWindow(window->hwnd());
  }
  (void)window->view_->navigate(start);
  return window;
}

Result<void> FrameWindow::create_frame() {
  TRY(register_frame_class(app_.icon(false), app_.icon(true)));
  const WindowConfig& config = this->config();
  // Placed on the primary screen at its scale, centred in its work area when asked.
  const UINT dpi = ::GetDpiForSystem();
  const SIZE size = outer_size(config.inner_size, dpi);
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  if (config.centred) {
    x = work.left + ((work.right - work.left) - size.cx) / 2;
    y = work.top + ((work.bottom - work.top) - size.cy) / 2;
  }
  DWORD style = kFrameStyle;
  if (!config.resizable) style &= ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
  const std::wstring title = windows::wide_of(config.title);
  const HWND made = ::CreateWindowExW(0, kFrameClass, title.c_str(), style, x, y, size.cx, size.cy,
                                      nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (!made) return std::unexpected(last_error("cannot create the window"));
  window_.reset(made);
  ::SetWindowLongPtrW(made, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrW(made, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
  if (config.theme == Theme::dark) {
    const BOOL dark = TRUE;
    // Older systems have no dark title bar; the frame keeps the system's.
    (void)::DwmSetWindowAttribute(made, kDarkTitleBar, &dark, sizeof dark);
  }
  return {};
}

Result<void> FrameWindow::create_view(WebEngine& engine) {
  WebViewHooks hooks;
  hooks.navigation = [this](std::string_view url, bool user_gesture) {
    return rules_.navigation(url, user_gesture);
  };
  hooks.new_window = [this](std::string_view url) { rules_.new_window_requested(url); };
  hooks.page_crashed = [this] { rules_.page_crashed(); };
  hooks.key = [this](const Accelerator& key) { return rules_.key_taken(key); };
  hooks.download = [this] { return rules_.download_refused(); };
  hooks.channel = [this](const ChannelRequest& request, const BodyReader& body) {
    // The label is the frame's: the view cannot name itself.
    ChannelRequest call = request;
    call.window_label = label();
    if (call.address.starts_with(kIpcOrigin))
      return answer_command(app_, app_.commands(), call, body);
    return answer_asset(app_.config(), app_.assets(), call);
  };
  view_ = TRY(WebView::create(engine, hwnd(), rules_.document_start_scripts(), std::move(hooks)));
  view_->set_background(config().background);
  fit_view();
  return {};
}

Result<void> FrameWindow::alive() const {
  if (destroyed_ || !window_) return fail("the window is gone");
  return {};
}

void FrameWindow::fit_view() {
  if (!view_ || !window_) return;
  RECT client{};
  ::GetClientRect(window_.get(), &client);
  view_->set_bounds(client);
}

void FrameWindow::show_view(bool visible) {
  if (view_) view_->set_visible(visible);
}

Result<void> FrameWindow::show() {
  TRY(alive());
  ::ShowWindow(hwnd(), IsIconic(hwnd()) ? SW_SHOWMINNOACTIVE : SW_SHOW);
  return {};
}

Result<void> FrameWindow::minimize() {
  TRY(alive());
  ::ShowWindow(hwnd(), SW_MINIMIZE);
  return {};
}

Result<void> FrameWindow::unminimize() {
  TRY(alive());
  if (::IsIconic(hwnd())) ::ShowWindow(hwnd(), SW_RESTORE);
  return {};
}

Result<void> FrameWindow::set_focus() {
  TRY(alive());
  // Windows lets a program take the foreground only in answer to the user (a tray click, the
  // hotkey); otherwise the taskbar button flashes instead.
  if (!::SetForegroundWindow(hwnd())) return fail("the window could not take the focus");
  if (view_) view_->focus();
  return {};
}

Result<void> FrameWindow::hide() {
  TRY(alive());
  ::ShowWindow(hwnd(), SW_HIDE);
  return {};
}

Result<bool> FrameWindow::is_visible() {
  TRY(alive());
  return ::IsWindowVisible(hwnd()) != FALSE;
}

Result<bool> FrameWindow::is_focused() {
  TRY(alive());
  return ::GetForegroundWindow() == hwnd();
}

Result<std::string> FrameWindow::url() {
  TRY(alive());
  return view_->url();
}

Result<void> FrameWindow::navigate(std::string_view url) {
  TRY(alive());
  return view_->navigate(url);
}

Result<void> FrameWindow::eval(std::string_view script) {
  TRY(alive());
  return view_->eval(script);
}

void FrameWindow::on_event(std::function<bool(WindowEvent)> handler) {
  rules_.on_event(std::move(handler));
}

LRESULT FrameWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      // Every way of closing (the button, Alt+F4, the taskbar) arrives here.
      if (rules_.close_cancelled()) return 0;
      break;
    case WM_DESTROY: {
      // A window closed for good is gone: its label is free again.
      const auto keep = shared_from_this();
      destroyed_ = true;
      view_.reset();
      app_.forget_window(label());
      return 0;
    }
    case WM_SIZE:
      fit_view();
      // A minimised window draws nothing.
      show_view(wparam != SIZE_MINIMIZED && ::IsWindowVisible(hwnd()));
      return 0;
    case WM_SHOWWINDOW:
      show_view(wparam != FALSE && !::IsIconic(hwnd()));
      break;
    case WM_SETFOCUS:
      if (view_) view_->focus();
      return 0;
    case WM_ERASEBKGND: {
      RECT client{};
      ::GetClientRect(hwnd(), &client);
      ::FillRect(reinterpret_cast<HDC>(wparam), &client, background_.get());
      return 1;
    }
    case WM_GETMINMAXINFO: {
      const SIZE minimum = outer_size(config().min_inner_size, ::GetDpiForWindow(hwnd()));
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      limits->ptMinTrackSize = {minimum.cx, minimum.cy};
      return 0;
    }
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      ::SetWindowPos(hwnd(), nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Keys reach the frame itself only while the view does not hold the focus.
      if (rules_.key_taken(accelerator_of_key_down(static_cast<UINT>(wparam)))) return 0;
      break;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd(), message, wparam, lparam);
}

LRESULT CALLBACK FrameWindow::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<FrameWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return ::DefWindowProcW(hwnd, message, wparam, lparam);
  return guarded(LRESULT{0}, [&] { return self->handle(message, wparam, lparam); });
}

}  // namespace quellora::platform::win32
