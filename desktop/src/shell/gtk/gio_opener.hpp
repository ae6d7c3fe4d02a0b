#pragma once
// The system opener: GIO's default handler for the address's scheme (xdg-mime defaults).

#include "shell/services.hpp"

namespace quellora::shell::gtk {

class GioOpener final : public Opener {
 public:
  Result<void> open_url(std::string_view url) override;
};

}  // namespace quellora::shell::gtk
