#pragma once
// The backend of the real program on Windows: Win32 frames with WebView2 views, the
// notification-area icon, the hotkey. Free of system types, so the program's entry point
// includes no system header. This is all the program sees of the backend.

#include <optional>
#include <ostream>
#include <string_view>

#include "platform/builder.hpp"

namespace quellora::platform::win32 {

class Win32Backend final : public Backend {
 public:
  Result<std::unique_ptr<Runtime>> build(AppDefinition definition) override;
};

// A startup stop, shown in a message box: the program has no console to print it on.
void show_startup_stop(std::string_view product_name, std::string_view text);

// A program without a console of its own writes an option's answer (--help, --version) to the
// console it was started from, when there is one and its output is not already going elsewhere.
void attach_parent_console();

// `quellora --toggle`: asks the copy of the program running for this user to run the hotkey's
// action. 0 when one took the request; nothing when none runs, so the caller starts one.
std::optional<int> toggle_running_program();

}  // namespace quellora::platform::win32
