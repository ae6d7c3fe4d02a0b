#include "platform/win32/update/win32_updater.hpp"

#include <string>
#include <utility>

#include "platform/flow_updater.hpp"
#include "platform/win32/update/msi_installer.hpp"
#include "platform/win32/update/winhttp_client.hpp"

namespace quellora::platform::win32 {

UpdaterPtr make_updater(update::UpdaterSettings settings, std::string_view install_mode,
                        std::stop_token stop) {
  auto http = winhttp_client(settings.limits.read_timeout, settings.product_name);
  MsiSettings msi;
  if (!install_mode.empty()) msi.mode = std::string(install_mode);
  return make_flow_updater(std::move(settings), std::move(http), msi_installer(std::move(msi)),
                           std::move(stop));
}

}  // namespace quellora::platform::win32
