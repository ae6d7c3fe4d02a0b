#pragma once
// The updater the Windows backend makes: the platform's flow updater
// (`platform/flow_updater.hpp`) over WinHTTP (`winhttp_client.*`) and Windows Installer for
// the MSI (`msi_installer.*`).

#include <stop_token>
#include <string_view>

#include "platform/updater.hpp"
#include "update/updater_flow.hpp"

namespace quellora::platform::win32 {

// `install_mode` is msiexec's display option, the configuration's Windows install mode
// ("passive"). Gives up when `stop` is requested: the request under way is cancelled. A
// successful install does not return: the process ends.
UpdaterPtr make_updater(update::UpdaterSettings settings, std::string_view install_mode,
                        std::stop_token stop);

}  // namespace quellora::platform::win32
