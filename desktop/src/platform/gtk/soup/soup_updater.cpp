#include "platform/gtk/soup/soup_updater.hpp"

#include <utility>

#include "platform/flow_updater.hpp"
#include "platform/gtk/dbus/packagekit.hpp"
#include "platform/gtk/soup/soup_http.hpp"

namespace quellora::platform::gtk {

UpdaterPtr make_updater(update::UpdaterSettings settings, std::stop_token stop) {
  auto http = soup_http_client(settings.limits.read_timeout, settings.product_name);
  return make_flow_updater(std::move(settings), std::move(http), packagekit_installer(),
                           std::move(stop));
}

}  // namespace quellora::platform::gtk
