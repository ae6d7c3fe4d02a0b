/*
 * Pumps the calling thread's messages until a condition holds, the message call fails or a quit
 * message turns up.
 */
#include "platform/win32/webview/message_wait.hpp"

#include <windows.h>

namespace quellora::platform::win32 {

Result<void> run_messages_until(const std::function<bool()>& done) {
  MSG message;
  // The condition is tested before each blocking read, so an answer already there returns at once.
  while (!done()) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) return fail("the web engine's answer could not be awaited");
    if (got == 0) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return fail("the program was asked to quit before the web engine answered");
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return {};
}

}  // namespace quellora::platform::win32
