#include "platform/tray.hpp"

#include <algorithm>

namespace quellora::platform {

Result<std::size_t> relabel(Menu& menu, std::string_view item_id, std::string_view text) {
  const auto item = std::ranges::find_if(menu, [&](const MenuEntry& entry) {
    return entry.kind != MenuEntry::Kind::separator && entry.id == item_id;
  });
  if (item == menu.end()) return fail("the menu has no item " + std::string(item_id));
  item->label = std::string(text);
  return static_cast<std::size_t>(item - menu.begin());
}

}  // namespace quellora::platform
