/*
 * Exports a flat menu on the bus and answers the host's questions about it. show() stores the
 * entries, raises the revision and signals a new layout, after which the host calls back for
 * structure and properties; set_label() announces a single changed property instead. Incoming
 * calls pass through on_method, which finds the member by its wire name in a table. Layout and
 * property answers are built from the same stored entries, and events are answered first and then
 * turned into clicks. Item numbers are positions, so a number has meaning only for the menu
 * currently stored.
 */
#include "platform/gtk/dbus/dbus_menu.hpp"

#include <algorithm>
#include <utility>

#include "platform/gtk/dbus/interfaces.hpp"
#include "platform/gtk/guarded_callback.hpp"

namespace quellora::platform::gtk {

namespace {

constexpr const char* kInterface = "com.canonical.dbusmenu";

// dbusmenu reads "_" as a mnemonic mark; doubling it shows the character itself.
std::string menu_label(std::string_view text) {
  // "save_as" becomes "save__as", which the host displays as "save_as".
  std::string label;
  for (char c : text) {
    label += c;
    if (c == '_') label += '_';
  }
  return label;
}

// An empty list of names is the protocol's way to ask for every property, so it matches anything.
bool wanted(const std::vector<std::string>& names, std::string_view name) {
  return names.empty() || std::ranges::find(names, name) != names.end();
}

// Reads the "ai" array as one block of 32-bit integers and copies it, so the result outlives the
// variant. An empty array gives a count of 0 and an empty vector.
std::vector<int> numbers_of(GVariant* array) {
  gsize count = 0;
  const auto* raw =
      static_cast<const gint32*>(g_variant_get_fixed_array(array, &count, sizeof(gint32)));
  return std::vector<int>(raw, raw + count);
}

std::vector<std::string> strings_of(GVariant* array) {
  std::vector<std::string> out;
  GVariantIter iter;
  g_variant_iter_init(&iter, array);
  // "&s" lends a pointer into the array; emplace_back makes the copy that is kept.
  const char* text = nullptr;
  while (g_variant_iter_next(&iter, "&s", &text)) out.emplace_back(text);
  return out;
}

void no_item(GDBusMethodInvocation* call, int number) {
  g_dbus_method_invocation_return_error(call, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                        "no menu item %d", number);
}

}  // namespace

DbusMenu::DbusMenu(GDBusConnection* bus, MenuClick on_click)
    : bus_(GRef<GDBusConnection>::retain(bus)), on_click_(std::move(on_click)) {}

DbusMenu::~DbusMenu() {
  // The registration holds a raw pointer to this object, so it has to end here. An id of 0 means
  // the menu was never shown.
  if (object_id_ != 0) g_dbus_connection_unregister_object(bus_.get(), object_id_);
}

Result<void> DbusMenu::show(Menu menu) {
  // Export comes before any state changes: if it fails, the old entries and revision stay, and the
  // id of 0 lets the next show() try again.
  if (object_id_ == 0) {
    static GDBusInterfaceInfo* const info = interface_info(dbus_menu_xml());
    static const GDBusInterfaceVTable vtable = {
        &DbusMenu::on_method, &DbusMenu::on_get_property, nullptr, {}};
    g_autoptr(GError) error = nullptr;
    object_id_ =
        g_dbus_connection_register_object(bus_.get(), kPath, info, &vtable, this, nullptr, &error);
    if (object_id_ == 0) return fail(error != nullptr ? error->message : "cannot export the menu");
  }
  entries_ = std::move(menu);
  // The number goes out in the signal and again with each GetLayout reply, which lets a host tell
  // whether the layout it holds is current. The 0 in the signal names the root, meaning the whole
  // menu changed.
  ++revision_;
  g_dbus_connection_emit_signal(bus_.get(), nullptr, kPath, kInterface, "LayoutUpdated",
                                g_variant_new("(ui)", revision_, 0), nullptr);
  return {};
}

Result<void> DbusMenu::set_label(std::string_view item_id, std::string_view text) {
  // Index to item number: the entry at index 2 is item 3, because 0 is taken by the root.
  const int number = static_cast<int>(TRY(relabel(entries_, item_id, text))) + 1;
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&props, "{sv}", "label", g_variant_new_string(menu_label(text).c_str()));
  GVariantBuilder updated;
  g_variant_builder_init(&updated, G_VARIANT_TYPE("a(ia{sv})"));
  g_variant_builder_add(&updated, "(ia{sv})", number, &props);
  // The signal's second array lists properties that were dropped. None are, but the signature
  // requires it, so it goes out empty.
  GVariantBuilder removed;
  g_variant_builder_init(&removed, G_VARIANT_TYPE("a(ias)"));
  g_autoptr(GError) error = nullptr;
  if (!g_dbus_connection_emit_signal(
          bus_.get(), nullptr, kPath, kInterface, "ItemsPropertiesUpdated",
          g_variant_new("(a(ia{sv})a(ias))", &updated, &removed), &error))
    return fail(error != nullptr ? error->message : "cannot announce the new label");
  return {};
}

const MenuEntry* DbusMenu::entry(int number) const {
  // Valid numbers run from 1 to the entry count; with three entries, 0, 4 and negative numbers all
  // give null. The root is therefore not an entry, and callers that accept it use known() or test
  // for 0. The pointer holds only until show() replaces the entries.
  if (number < 1 || static_cast<std::size_t>(number) > entries_.size()) return nullptr;
  return &entries_[static_cast<std::size_t>(number - 1)];
}

// Builds the dictionary for one item, limited to the requested names. An unknown number gives an
// empty dictionary, so callers check the number themselves. The result is a floating reference: it
// must be packed into another variant or sunk.
GVariant* DbusMenu::properties(int number, const std::vector<std::string>& names) const {
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  const auto add = [&](const char* name, GVariant* value) {
    g_variant_builder_add(&props, "{sv}", name, value);
  };
  if (number == 0) {
    // Tells the host that the root has children to display.
    if (wanted(names, "children-display")) add("children-display", g_variant_new_string("submenu"));
  } else if (const MenuEntry* e = entry(number)) {
    if (e->kind == MenuEntry::Kind::separator) {
      if (wanted(names, "type")) add("type", g_variant_new_string("separator"));
    } else {
      if (wanted(names, "label")) add("label", g_variant_new_string(menu_label(e->label).c_str()));
      if (wanted(names, "enabled")) add("enabled", g_variant_new_boolean(e->enabled));
      if (e->kind == MenuEntry::Kind::check) {
        if (wanted(names, "toggle-type")) add("toggle-type", g_variant_new_string("checkmark"));
        // The protocol wants a number here: 1 for a checked item and 0 for an unchecked one. Plain
        // items leave out both toggle properties.
        if (wanted(names, "toggle-state")) add("toggle-state", g_variant_new_int32(e->checked));
      }
    }
  }
  return g_variant_builder_end(&props);
}

// Depth counts the levels of children to include: 0 means none and a negative value means no
// limit. With three entries, layout(0, 1) gives the root and three children, each built with depth
// 0. Only the root recurses, so any other item comes back with an empty child list. The result is
// floating, like that of properties().
GVariant* DbusMenu::layout(int number, int depth, const std::vector<std::string>& names) const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (number == 0 && depth != 0)
    for (std::size_t i = 1; i <= entries_.size(); ++i)
      g_variant_builder_add(&children, "v",
                            layout(static_cast<int>(i), depth < 0 ? -1 : depth - 1, names));
  return g_variant_new("(i@a{sv}av)", number, properties(number, names), &children);
}

// Runs the click after the reply is queued: a click may end the event loop.
void DbusMenu::deliver(int number, std::string_view kind) {
  const MenuEntry* e = entry(number);
  // Hosts may send events for items that cannot be clicked; these end here without an error, as do
  // event kinds other than "clicked".
  if (e == nullptr || e->kind == MenuEntry::Kind::separator || !e->enabled) return;
  if (kind == "clicked" && on_click_) on_click_(e->id);
}

void DbusMenu::get_layout(GVariant* params, GDBusMethodInvocation* call) {
  gint32 parent = 0, depth = 0;
  g_autoptr(GVariant) names = nullptr;
  g_variant_get(params, "(ii@as)", &parent, &depth, &names);
  // The root is accepted even when the menu is empty; it then has no children.
  if (parent != 0 && entry(parent) == nullptr) return no_item(call, parent);
  g_dbus_method_invocation_return_value(
      call, g_variant_new("(u@(ia{sv}av))", revision_, layout(parent, depth, strings_of(names))));
}

void DbusMenu::get_group_properties(GVariant* params, GDBusMethodInvocation* call) {
  g_autoptr(GVariant) ids_v = nullptr;
  g_autoptr(GVariant) names_v = nullptr;
  g_variant_get(params, "(@ai@as)", &ids_v, &names_v);
  const auto names = strings_of(names_v);
  std::vector<int> ids = numbers_of(ids_v);
  if (ids.empty())  // none asked: all of them, the root included
    for (std::size_t i = 0; i <= entries_.size(); ++i) ids.push_back(static_cast<int>(i));
  GVariantBuilder out;
  g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
  // Unknown numbers are left out of the answer rather than failing the whole request.
  for (int id : ids)
    if (known(id)) g_variant_builder_add(&out, "(i@a{sv})", id, properties(id, names));
  g_dbus_method_invocation_return_value(call, g_variant_new("(a(ia{sv}))", &out));
}

void DbusMenu::get_property(GVariant* params, GDBusMethodInvocation* call) {
  gint32 id = 0;
  const char* property = nullptr;
  g_variant_get(params, "(i&s)", &id, &property);
  // properties() returns a floating reference, and sinking it gives the autoptr a reference of its
  // own to release.
  g_autoptr(GVariant) props = g_variant_ref_sink(properties(id, {property}));
  // An unknown item and a property the item does not have both end as null and share one error.
  // Asking a separator for "label" is such a case.
  g_autoptr(GVariant) value =
      known(id) ? g_variant_lookup_value(props, property, nullptr) : nullptr;
  if (value == nullptr)
    return g_dbus_method_invocation_return_error(call, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                 "no property %s on item %d", property, id);
  g_dbus_method_invocation_return_value(call, g_variant_new("(v)", value));
}

void DbusMenu::event(GVariant* params, GDBusMethodInvocation* call) {
  gint32 id = 0;
  const char* kind = nullptr;
  g_autoptr(GVariant) data = nullptr;
  guint32 timestamp = 0;
  g_variant_get(params, "(i&svu)", &id, &kind, &data, &timestamp);
  // Because entry() refuses 0, an event on the root is answered with this error too.
  if (entry(id) == nullptr) return no_item(call, id);
  const std::string event_kind(kind);  // `params` may be gone once the reply is sent
  g_dbus_method_invocation_return_value(call, nullptr);
  deliver(id, event_kind);
}

void DbusMenu::event_group(GVariant* params, GDBusMethodInvocation* call) {
  g_autoptr(GVariantIter) events = nullptr;
  g_variant_get(params, "(a(isvu))", &events);
  std::vector<std::pair<int, std::string>> valid;
  GVariantBuilder errors;
  g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
  gint32 id = 0;
  const char* kind = nullptr;
  GVariant* data = nullptr;  // released by the loop itself
  guint32 timestamp = 0;
  // Sorts the events before anything runs. With two entries, events for 1, 5 and 2 put 5 in the
  // error list and keep 1 and 2 in their order. The kind is borrowed from the message, so the pair
  // stores a copy.
  while (g_variant_iter_loop(events, "(i&svu)", &id, &kind, &data, &timestamp)) {
    if (entry(id) == nullptr)
      g_variant_builder_add(&errors, "i", id);
    else
      valid.emplace_back(id, kind);
  }
  // One reply covers the whole group, and it has to go out before the first click is delivered.
  g_dbus_method_invocation_return_value(call, g_variant_new("(ai)", &errors));
  for (const auto& [number, event_kind] : valid) deliver(number, event_kind);
}

void DbusMenu::about_to_show(GVariant*, GDBusMethodInvocation* call) {
  // False says that no refresh is needed before opening: show() has already signalled each change
  // of layout.
  g_dbus_method_invocation_return_value(call, g_variant_new("(b)", FALSE));
}

void DbusMenu::about_to_show_group(GVariant* params, GDBusMethodInvocation* call) {
  g_autoptr(GVariant) ids = nullptr;
  g_variant_get(params, "(@ai)", &ids);
  GVariantBuilder errors;
  g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
  for (int id : numbers_of(ids))
    if (!known(id)) g_variant_builder_add(&errors, "i", id);
  // No item ever needs a refresh, so this list stays empty; the second one returns the numbers
  // that do not exist.
  GVariantBuilder needed;
  g_variant_builder_init(&needed, G_VARIANT_TYPE("ai"));
  g_dbus_method_invocation_return_value(call, g_variant_new("(aiai)", &needed, &errors));
}

// Maps each wire name to its handler. A method added to the interface needs a row here, otherwise
// on_method answers that it is unknown.
const std::pair<std::string_view, DbusMenu::Method> DbusMenu::kMethods[] = {
    {"GetLayout", &DbusMenu::get_layout},
    {"GetGroupProperties", &DbusMenu::get_group_properties},
    {"GetProperty", &DbusMenu::get_property},
    {"Event", &DbusMenu::event},
    {"EventGroup", &DbusMenu::event_group},
    {"AboutToShow", &DbusMenu::about_to_show},
    {"AboutToShowGroup", &DbusMenu::about_to_show_group},
};

void DbusMenu::on_method(GDBusConnection*, const char*, const char*, const char*,
                         const char* method, GVariant* params, GDBusMethodInvocation* call,
                         gpointer self) {
  guarded([&] {
    // The comparison is by text, not by pointer. A match returns from the lambda at once, so the
    // error below is sent only when no row fits and the call gets a single answer.
    for (const auto& [name, member] : kMethods)
      if (name == method) return (static_cast<DbusMenu*>(self)->*member)(params, call);
    g_dbus_method_invocation_return_error(call, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "unknown method %s", method);
  });
}

GVariant* DbusMenu::on_get_property(GDBusConnection*, const char*, const char*, const char*,
                                    const char* property, GError**, gpointer) {
  return guarded<GVariant*>(nullptr, [&]() -> GVariant* {
    const std::string_view name(property);
    // These answers are constants that do not depend on the stored menu, which is why the instance
    // pointer goes unused. Each value is returned floating for GLib to take over.
    if (name == "Version") return g_variant_new_uint32(3);
    if (name == "TextDirection") return g_variant_new_string("ltr");
    if (name == "Status") return g_variant_new_string("normal");
    if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
    return nullptr;
  });
}

}  // namespace quellora::platform::gtk
