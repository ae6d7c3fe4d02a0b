#pragma once
// The updater the GTK backend makes: the whole sequence is `update::UpdaterFlow`'s; this
// backend gives it libsoup for HTTP (`soup_http.*`) and PackageKit for the .deb form
// (`dbus/packagekit.*`), and reads its settings from the configuration.

#include <chrono>
#include <filesystem>
#include <stop_token>

#include "platform/app_config.hpp"
#include "platform/gtk/soup/soup_http.hpp"
#include "platform/updater.hpp"
#include "update/updater_flow.hpp"

namespace quellora::platform::gtk {

struct UpdaterSettings {
  update::UpdaterSettings flow;
  std::chrono::seconds io_timeout = kUpdateIoTimeout;  // each read's limit, libsoup's
};

// Reads the updater configuration; fails when there is no endpoint or no usable key.
Result<UpdaterSettings> updater_settings(const AppConfig& config,
                                         const std::filesystem::path& program);

// The flow over libsoup and PackageKit. Gives up when `stop` is requested: the request or
// wait under way is cancelled.
UpdaterPtr make_updater(UpdaterSettings settings, std::stop_token stop);

}  // namespace quellora::platform::gtk
