#pragma once
// A window of ours that is never shown and only receives messages: a message-only window (the
// posted tasks, the hotkey) or a hidden top-level one (the notification-area icon, which must
// hear the shell's broadcasts and own the foreground while its menu is open).

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/error.hpp"
#include "platform/win32/handles.hpp"

namespace quellora::platform::win32 {

class MessageWindow {
 public:
  // Answers a message, or nothing for the system's default handling.
  using Handler = std::function<std::optional<LRESULT>(UINT message, WPARAM, LPARAM)>;
  enum class Kind { message_only, hidden_top_level };

  static Result<std::unique_ptr<MessageWindow>> create(Kind kind, const wchar_t* class_name,
                                                       Handler handler);
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  HWND hwnd() const { return window_.get(); }

 private:
  explicit MessageWindow(Handler handler) : handler_(std::move(handler)) {}
  static LRESULT CALLBACK procedure(HWND, UINT, WPARAM, LPARAM);

  Handler handler_;
  WindowHandle window_;
};

}  // namespace quellora::platform::win32
