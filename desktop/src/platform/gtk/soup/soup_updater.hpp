#pragma once
// The updater the GTK backend makes: the platform's flow updater (`platform/flow_updater.hpp`)
// over libsoup for HTTP (`soup_http.*`) and PackageKit for the .deb form (`dbus/packagekit.*`).

#include <stop_token>

#include "platform/updater.hpp"
#include "update/updater_flow.hpp"

namespace quellora::platform::gtk {

// Gives up when `stop` is requested: the request or wait under way is cancelled.
UpdaterPtr make_updater(update::UpdaterSettings settings, std::stop_token stop);

}  // namespace quellora::platform::gtk
