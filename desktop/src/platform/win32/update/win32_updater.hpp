#pragma once
// The updater the Windows backend makes: the whole sequence is `update::UpdaterFlow`'s; this
// backend gives it WinHTTP (`winhttp_client.*`) and Windows Installer (`msi_installer.*`), and
// reads its settings from the configuration.

#include <chrono>
#include <filesystem>
#include <stop_token>

#include "platform/app_config.hpp"
#include "platform/updater.hpp"
#include "platform/win32/update/msi_installer.hpp"
#include "platform/win32/update/winhttp_client.hpp"
#include "update/updater_flow.hpp"

namespace quellora::platform::win32 {

struct UpdaterSettings {
  update::UpdaterSettings flow;
  std::chrono::seconds io_timeout = kUpdateIoTimeout;  // each read's limit, WinHTTP's
  MsiSettings msi;
};

// Reads the updater configuration; fails when there is no endpoint or no usable key. The MSI
// waits in %LOCALAPPDATA%\<identifier>\updates.
Result<UpdaterSettings> updater_settings(const AppConfig& config,
                                         const std::filesystem::path& program);

// The flow over WinHTTP and msiexec. Gives up when `stop` is requested: the request under way
// is cancelled. A successful install does not return: the process ends.
UpdaterPtr make_updater(UpdaterSettings settings, std::stop_token stop);

}  // namespace quellora::platform::win32
