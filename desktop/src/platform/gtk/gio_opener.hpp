#pragma once
// The system opener: GIO's default handler for the address's scheme (xdg-mime defaults).

#include "platform/services.hpp"

namespace quellora::platform::gtk {

class GioOpener final : public Opener {
 public:
  Result<void> open_url(std::string_view url) override;
};

}  // namespace quellora::platform::gtk
