#include "platform/hotkey_service.hpp"

namespace quellora::platform {

HotkeyService choose_hotkey_service(SessionKind session, bool session_bus) {
  if (session == SessionKind::x11) return HotkeyService::key_grab;
  return session_bus ? HotkeyService::portal : HotkeyService::none;
}

}  // namespace quellora::platform
