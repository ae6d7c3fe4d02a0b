#pragma once
// The backend of the real program on Windows: Win32 frames with WebView2 views, the
// notification-area icon, the hotkey. The program reaches it through platform/desktop_backend.hpp
// (desktop_backend.cpp here).

#include "platform/builder.hpp"

namespace quellora::platform::win32 {

class Win32Backend final : public Backend {
 public:
  Result<std::unique_ptr<Runtime>> build(AppDefinition definition) override;
};

}  // namespace quellora::platform::win32
