#include "platform/win32/host_application.hpp"

#include <objbase.h>

#include <exception>

#include "platform/os/user_folders.hpp"
#include "platform/win32/balloon_notifications.hpp"
#include "platform/win32/frame_window.hpp"
#include "platform/win32/guarded_callback.hpp"
#include "platform/win32/hotkeys.hpp"
#include "platform/win32/local_folders.hpp"
#include "platform/win32/notify_tray.hpp"
#include "platform/win32/program_path.hpp"
#include "platform/win32/run_key.hpp"
#include "platform/win32/shell_opener.hpp"
#include "platform/win32/webview/web_view.hpp"

namespace quellora::platform::win32 {
namespace {

constexpr UINT kRunTask = WM_APP + 0x50;
// The program's icon in its resources (resources/quellora.rc).
constexpr WORD kIconResource = 1;

IconHandle load_icon(bool small) {
  const int size = ::GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
  return IconHandle(
      static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconResource),
                                      IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
}

}  // namespace

ComApartment::ComApartment() {
  initialised_ = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

ComApartment::~ComApartment() {
  if (initialised_) ::CoUninitialize();
}

HostApplication::HostApplication(AppDefinition definition)
    : definition_(std::move(definition)),
      large_icon_(load_icon(false)),
      small_icon_(load_icon(true)) {
  (void)program_path();  // read now: after an update the file at that path is the new program
}

HostApplication::~HostApplication() {
  // The windows go before the engine they show, the trays before the message window.
  windows_.clear();
  trays_.clear();
  hotkeys_.reset();
  engine_.reset();
  if (messages_) {
    MSG message;
    while (::PeekMessageW(&message, messages_->hwnd(), kRunTask, kRunTask, PM_REMOVE))
      delete reinterpret_cast<std::function<void()>*>(message.lParam);
  }
}

Result<void> HostApplication::build() {
  messages_ = TRY(MessageWindow::create(MessageWindow::Kind::message_only, kApplicationWindowClass,
                                        [this](UINT message, WPARAM wparam, LPARAM lparam) {
                                          return handle(message, wparam, lparam);
                                        }));
  return assemble(definition_, *this, *this);
}

void HostApplication::attach(ServiceKind kind) {
  switch (kind) {
    case ServiceKind::opener:
      if (!opener_) opener_ = std::make_unique<ShellOpener>();
      break;
    case ServiceKind::notifications:
      if (!notifications_)
        notifications_ =
            std::make_unique<BalloonNotifications>(*this, [this] { return first_tray(); });
      break;
    case ServiceKind::updater:
      break;  // the updater is the host's own code; nothing of the system to set up
    case ServiceKind::launch_at_login:
      if (!launch_at_login_)
        launch_at_login_ =
            std::make_unique<RunKeyLaunchAtLogin>(definition_.config.identity.package_name);
      break;
    case ServiceKind::hotkeys:
      if (!hotkeys_) hotkeys_ = std::make_unique<Win32Hotkeys>(messages_->hwnd());
      break;
  }
}

Hotkeys* HostApplication::attached_hotkeys() { return hotkeys_.get(); }

Result<void> HostApplication::prepare() {
  // The handle always offers an opener and notifications, attached or not.
  if (!opener_) opener_ = std::make_unique<ShellOpener>();
  if (!notifications_)
    notifications_ = std::make_unique<BalloonNotifications>(*this, [this] { return first_tray(); });
  return {};
}

void HostApplication::create_tray(const TrayConfig& config) {
  auto tray = NotifyTray::create(config, small_icon_.get(),
                                 [this](std::string_view id) { dispatch_menu_event(id); });
  // No icon could be made: the program runs without one, as with no tray entry at all.
  if (tray) trays_.emplace(config.id, std::move(*tray));
}

std::shared_ptr<NotifyTray> HostApplication::first_tray() const {
  if (definition_.config.trays.empty()) return nullptr;
  auto it = trays_.find(definition_.config.trays.front().id);
  return it == trays_.end() ? nullptr : it->second;
}

std::optional<LRESULT> HostApplication::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunTask) {
    std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lparam));
    guarded([&] { (*task)(); });
    return 0;
  }
  if (message == kToggleMessage) {
    guarded([&] { toggle(); });
    return 0;
  }
  if (hotkeys_ && hotkeys_->handle(message, wparam)) return 0;
  return std::nullopt;
}

void HostApplication::toggle() {
  // `quellora --toggle` is a press and a release of every hotkey.
  for (const HotkeyBinding& binding : definition_.hotkeys) {
    if (!binding.handler) continue;
    binding.handler(*this, KeyState::pressed);
    binding.handler(*this, KeyState::released);
  }
}

void HostApplication::dispatch_menu_event(std::string_view item_id) {
  guarded([&] {
    if (definition_.on_menu_event) definition_.on_menu_event(*this, item_id);
  });
}

Result<WebEngine*> HostApplication::engine() {
  if (!engine_) {
    auto folder =
        TRY(local_data_root()) / os::path_from_utf8(definition_.config.identity.identifier);
    engine_ = TRY(start_web_engine(folder));
  }
  return engine_.get();
}

Result<WindowPtr> HostApplication::create_window(WindowSpec spec) {
  if (!on_ui_thread()) return fail("windows are created on the UI thread");
  const std::string label = spec.config.label;
  if (windows_.contains(label)) return fail("a window labelled " + label + " already exists");
  WebEngine* web_engine = TRY(engine());
  auto window = TRY(FrameWindow::create(*this, *web_engine, std::move(spec)));
  windows_.emplace(label, window);
  return WindowPtr(window);
}

WindowPtr HostApplication::window(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

TrayPtr HostApplication::tray(std::string_view id) {
  auto it = trays_.find(id);
  return it == trays_.end() ? nullptr : it->second;
}

Result<UpdaterPtr> HostApplication::create_updater(std::stop_token) {
  return fail("updates are not available on Windows yet");
}

Result<std::filesystem::path> HostApplication::data_dir() {
  auto root = os::user_data_root();
  if (!root || definition_.config.identity.identifier.empty()) return fail("no app data folder");
  return *root / os::path_from_utf8(definition_.config.identity.identifier);
}

bool HostApplication::post_task(std::function<void()> task) {
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  if (!messages_ ||
      !::PostMessageW(messages_->hwnd(), kRunTask, 0, reinterpret_cast<LPARAM>(owned.get())))
    return false;         // the loop is gone: nothing runs any more
  (void)owned.release();  // the loop owns it now
  return true;
}

void HostApplication::post(std::function<void()> task) { (void)post_task(std::move(task)); }

Result<void> HostApplication::exit(int code) {
  if (!on_ui_thread()) {
    if (!post_task([this, code] { (void)exit(code); })) return fail("the event loop is gone");
    return {};
  }
  ::PostQuitMessage(code);
  return {};
}

void HostApplication::restart() { restart_program(); }

Result<int> HostApplication::run() {
  // The setup hook runs once the loop is running, before anything else posted.
  post([this] {
    if (!definition_.setup) return;
    Result<void> done;
    try {
      done = definition_.setup(*this);
    } catch (const std::exception& e) {
      done = fail(e.what());
    } catch (...) {
      done = fail("the setup stopped on an unknown error");
    }
    if (!done) {
      setup_error_ = done.error();
      ::PostQuitMessage(1);
    }
  });
  MSG message;
  int code = 0;
  for (;;) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) return fail("the message loop failed");
    if (got == 0) {
      code = static_cast<int>(message.wParam);
      break;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  if (setup_error_) return std::unexpected(*setup_error_);
  return code;
}

}  // namespace quellora::platform::win32
