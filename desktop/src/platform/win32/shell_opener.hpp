#pragma once
// The system opener: ShellExecuteW hands an address to the handler the user chose for it (the
// default browser for http and https). What may be opened is the core's decision.

#include "platform/services.hpp"

namespace quellora::platform::win32 {

class ShellOpener final : public Opener {
 public:
  Result<void> open_url(std::string_view url) override;
};

}  // namespace quellora::platform::win32
