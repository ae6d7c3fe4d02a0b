#include "platform/memory_tray.hpp"

namespace quellora::platform {

TrayPtr shown_or_kept(Result<TrayPtr> shown, const TrayConfig& config) {
  if (shown && *shown) return *shown;
  return std::make_shared<MemoryTray>(config.id);
}

std::string tray_title(const TrayConfig& config, const Identity& identity) {
  return config.title ? *config.title : identity.product_name;
}

}  // namespace quellora::platform
