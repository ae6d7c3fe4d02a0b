#include "platform/gtk/dbus/interfaces.hpp"

namespace quellora::platform::gtk {

GDBusInterfaceInfo* interface_info(std::string_view xml) {
  // Never freed: callers keep the answer in a static, as the texts are constants.
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml.data(), nullptr);
  return node != nullptr ? node->interfaces[0] : nullptr;
}

}  // namespace quellora::platform::gtk
