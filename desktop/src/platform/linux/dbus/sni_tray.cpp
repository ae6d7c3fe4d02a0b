#include "platform/linux/dbus/sni_tray.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>

#include "platform/linux/gtk/gobject_ref.hpp"
#include "platform/linux/gtk/guarded_callback.hpp"
#include "platform/linux/gtk/png_image.hpp"

namespace quellora::platform::gtk {

namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

constexpr const char* kItemXml = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

constexpr const char* kMenuXml = R"xml(
<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/>
      <arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/>
      <arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg name="revision" type="u"/>
      <arg name="parent" type="i"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg name="id" type="i"/>
      <arg name="timestamp" type="u"/>
    </signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* interface_info(const char* xml) {
  // Parsed once and kept for the process: the texts are constants.
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
  return node != nullptr ? node->interfaces[0] : nullptr;
}

Error to_error(const GError* error, const char* fallback) {
  return Error{error != nullptr ? error->message : fallback};
}

// dbusmenu reads "_" as a mnemonic mark; doubling it shows the character itself.
std::string menu_label(std::string_view text) {
  std::string label;
  for (char c : text) {
    label += c;
    if (c == '_') label += '_';
  }
  return label;
}

bool wanted(const std::vector<std::string>& names, std::string_view name) {
  return names.empty() || std::ranges::find(names, name) != names.end();
}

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
  const char* text = nullptr;
  while (g_variant_iter_next(&iter, "&s", &text)) out.emplace_back(text);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The menu

class DbusMenuItem final : public MenuItem {
 public:
  DbusMenuItem(std::weak_ptr<DbusMenu> menu, int number, std::string id)
      : menu_(std::move(menu)), number_(number), id_(std::move(id)) {}
  const std::string& id() const override { return id_; }
  Result<void> set_text(std::string_view text) override;

 private:
  std::weak_ptr<DbusMenu> menu_;
  int number_;
  std::string id_;
};

class DbusMenu final : public Menu, public std::enable_shared_from_this<DbusMenu> {
 public:
  explicit DbusMenu(const std::vector<MenuEntry>& entries) : entries_(entries) {}
  ~DbusMenu() override { unexport(); }

  void make_items() {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].kind == MenuEntry::Kind::text)
        items_.push_back(std::make_shared<DbusMenuItem>(weak_from_this(), static_cast<int>(i + 1),
                                                        entries_[i].id));
  }

  const std::vector<MenuItemPtr>& items() const override { return items_; }
  MenuItemPtr item(std::string_view id) const override {
    for (const auto& item : items_)
      if (item->id() == id) return item;
    return nullptr;
  }

  Result<void> export_on(GDBusConnection* bus, MenuClick on_click) {
    static GDBusInterfaceInfo* const info = interface_info(kMenuXml);
    unexport();
    static const GDBusInterfaceVTable vtable = {
        &DbusMenu::on_method, &DbusMenu::on_get_property, nullptr, {}};
    g_autoptr(GError) error = nullptr;
    const guint id =
        g_dbus_connection_register_object(bus, kMenuPath, info, &vtable, this, nullptr, &error);
    if (id == 0) return std::unexpected(to_error(error, "cannot export the menu"));
    bus_ = GRef<GDBusConnection>::retain(bus);
    object_id_ = id;
    on_click_ = std::move(on_click);
    ++revision_;
    g_dbus_connection_emit_signal(bus_.get(), nullptr, kMenuPath, kMenuInterface, "LayoutUpdated",
                                  g_variant_new("(ui)", revision_, 0), nullptr);
    return {};
  }

  void unexport() {
    if (object_id_ != 0) g_dbus_connection_unregister_object(bus_.get(), object_id_);
    object_id_ = 0;
    bus_ = {};
  }

  Result<void> set_label(int number, std::string_view text) {
    entries_[static_cast<std::size_t>(number - 1)].label = std::string(text);
    if (object_id_ == 0) return {};
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&props, "{sv}", "label", g_variant_new_string(menu_label(text).c_str()));
    GVariantBuilder updated;
    g_variant_builder_init(&updated, G_VARIANT_TYPE("a(ia{sv})"));
    g_variant_builder_add(&updated, "(ia{sv})", number, &props);
    GVariantBuilder removed;
    g_variant_builder_init(&removed, G_VARIANT_TYPE("a(ias)"));
    g_autoptr(GError) error = nullptr;
    if (!g_dbus_connection_emit_signal(
            bus_.get(), nullptr, kMenuPath, kMenuInterface, "ItemsPropertiesUpdated",
            g_variant_new("(a(ia{sv})a(ias))", &updated, &removed), &error))
      return std::unexpected(to_error(error, "cannot announce the new label"));
    return {};
  }

 private:
  const MenuEntry* entry(int number) const {
    if (number < 1 || static_cast<std::size_t>(number) > entries_.size()) return nullptr;
    return &entries_[static_cast<std::size_t>(number - 1)];
  }

  GVariant* properties(int number, const std::vector<std::string>& names) const {
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    if (number == 0) {
      if (wanted(names, "children-display"))
        g_variant_builder_add(&props, "{sv}", "children-display", g_variant_new_string("submenu"));
    } else if (const MenuEntry* e = entry(number)) {
      if (e->kind == MenuEntry::Kind::separator) {
        if (wanted(names, "type"))
          g_variant_builder_add(&props, "{sv}", "type", g_variant_new_string("separator"));
      } else {
        if (wanted(names, "label"))
          g_variant_builder_add(&props, "{sv}", "label",
                                g_variant_new_string(menu_label(e->label).c_str()));
        if (wanted(names, "enabled"))
          g_variant_builder_add(&props, "{sv}", "enabled", g_variant_new_boolean(e->enabled));
      }
    }
    return g_variant_builder_end(&props);
  }

  GVariant* layout(int number, int depth, const std::vector<std::string>& names) const {
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    if (number == 0 && depth != 0)
      for (std::size_t i = 1; i <= entries_.size(); ++i)
        g_variant_builder_add(&children, "v",
                              layout(static_cast<int>(i), depth < 0 ? -1 : depth - 1, names));
    return g_variant_new("(i@a{sv}av)", number, properties(number, names), &children);
  }

  // Runs the click after the reply is queued: a click may end the event loop.
  void deliver(int number, std::string_view kind) {
    const MenuEntry* e = entry(number);
    if (e == nullptr || e->kind != MenuEntry::Kind::text || !e->enabled) return;
    if (kind == "clicked" && on_click_) on_click_(e->id);
  }

  bool known(int number) const { return number == 0 || entry(number) != nullptr; }

  static void no_item(GDBusMethodInvocation* call, int number) {
    g_dbus_method_invocation_return_error(call, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                          "no menu item %d", number);
  }

  // One member per method of com.canonical.dbusmenu; each answers `call` exactly once.
  using Method = void (DbusMenu::*)(GVariant* params, GDBusMethodInvocation* call);

  void get_layout(GVariant* params, GDBusMethodInvocation* call) {
    gint32 parent = 0, depth = 0;
    g_autoptr(GVariant) names = nullptr;
    g_variant_get(params, "(ii@as)", &parent, &depth, &names);
    if (parent != 0 && entry(parent) == nullptr) return no_item(call, parent);
    g_dbus_method_invocation_return_value(
        call, g_variant_new("(u@(ia{sv}av))", revision_, layout(parent, depth, strings_of(names))));
  }

  void get_group_properties(GVariant* params, GDBusMethodInvocation* call) {
    g_autoptr(GVariant) ids_v = nullptr;
    g_autoptr(GVariant) names_v = nullptr;
    g_variant_get(params, "(@ai@as)", &ids_v, &names_v);
    const auto names = strings_of(names_v);
    std::vector<int> ids = numbers_of(ids_v);
    if (ids.empty())  // none asked: all of them, the root included
      for (std::size_t i = 0; i <= entries_.size(); ++i) ids.push_back(static_cast<int>(i));
    GVariantBuilder out;
    g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
    for (int id : ids)
      if (known(id)) g_variant_builder_add(&out, "(i@a{sv})", id, properties(id, names));
    g_dbus_method_invocation_return_value(call, g_variant_new("(a(ia{sv}))", &out));
  }

  void get_property(GVariant* params, GDBusMethodInvocation* call) {
    gint32 id = 0;
    const char* property = nullptr;
    g_variant_get(params, "(i&s)", &id, &property);
    g_autoptr(GVariant) props = g_variant_ref_sink(properties(id, {property}));
    g_autoptr(GVariant) value =
        known(id) ? g_variant_lookup_value(props, property, nullptr) : nullptr;
    if (value == nullptr)
      return g_dbus_method_invocation_return_error(call, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                   "no property %s on item %d", property, id);
    g_dbus_method_invocation_return_value(call, g_variant_new("(v)", value));
  }

  void event(GVariant* params, GDBusMethodInvocation* call) {
    gint32 id = 0;
    const char* kind = nullptr;
    g_autoptr(GVariant) data = nullptr;
    guint32 timestamp = 0;
    g_variant_get(params, "(i&svu)", &id, &kind, &data, &timestamp);
    if (entry(id) == nullptr) return no_item(call, id);
    const std::string event_kind(kind);  // `params` may be gone once the reply is sent
    g_dbus_method_invocation_return_value(call, nullptr);
    deliver(id, event_kind);
  }

  void event_group(GVariant* params, GDBusMethodInvocation* call) {
    g_autoptr(GVariantIter) events = nullptr;
    g_variant_get(params, "(a(isvu))", &events);
    std::vector<std::pair<int, std::string>> valid;
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    gint32 id = 0;
    const char* kind = nullptr;
    GVariant* data = nullptr;  // released by the loop itself
    guint32 timestamp = 0;
    while (g_variant_iter_loop(events, "(i&svu)", &id, &kind, &data, &timestamp)) {
      if (entry(id) == nullptr)
        g_variant_builder_add(&errors, "i", id);
      else
        valid.emplace_back(id, kind);
    }
    g_dbus_method_invocation_return_value(call, g_variant_new("(ai)", &errors));
    for (const auto& [number, event_kind] : valid) deliver(number, event_kind);
  }

  void about_to_show(GVariant*, GDBusMethodInvocation* call) {
    g_dbus_method_invocation_return_value(call, g_variant_new("(b)", FALSE));
  }

  void about_to_show_group(GVariant* params, GDBusMethodInvocation* call) {
    g_autoptr(GVariant) ids = nullptr;
    g_variant_get(params, "(@ai)", &ids);
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    for (int id : numbers_of(ids))
      if (!known(id)) g_variant_builder_add(&errors, "i", id);
    GVariantBuilder needed;
    g_variant_builder_init(&needed, G_VARIANT_TYPE("ai"));
    g_dbus_method_invocation_return_value(call, g_variant_new("(aiai)", &needed, &errors));
  }

  static constexpr std::pair<std::string_view, Method> kMethods[] = {
      {"GetLayout", &DbusMenu::get_layout},
      {"GetGroupProperties", &DbusMenu::get_group_properties},
      {"GetProperty", &DbusMenu::get_property},
      {"Event", &DbusMenu::event},
      {"EventGroup", &DbusMenu::event_group},
      {"AboutToShow", &DbusMenu::about_to_show},
      {"AboutToShowGroup", &DbusMenu::about_to_show_group},
  };

  static void on_method(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant* params, GDBusMethodInvocation* call, gpointer self) {
    guarded([&] {
      for (const auto& [name, member] : kMethods)
        if (name == method) return (static_cast<DbusMenu*>(self)->*member)(params, call);
      g_dbus_method_invocation_return_error(call, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                            "unknown method %s", method);
    });
  }

  static GVariant* on_get_property(GDBusConnection*, const char*, const char*, const char*,
                                   const char* property, GError**, gpointer) {
    return guarded<GVariant*>(nullptr, [&]() -> GVariant* {
      const std::string_view name(property);
      if (name == "Version") return g_variant_new_uint32(3);
      if (name == "TextDirection") return g_variant_new_string("ltr");
      if (name == "Status") return g_variant_new_string("normal");
      if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
      return nullptr;
    });
  }

  std::vector<MenuEntry> entries_;  // item number = index + 1; 0 is the root
  std::vector<MenuItemPtr> items_;
  GRef<GDBusConnection> bus_;
  guint object_id_ = 0;
  guint32 revision_ = 0;
  MenuClick on_click_;
};

Result<void> DbusMenuItem::set_text(std::string_view text) {
  auto menu = menu_.lock();
  if (!menu) return fail("the menu is gone");
  return menu->set_label(number_, text);
}

Result<MenuPtr> make_dbus_menu(const std::vector<MenuEntry>& entries) {
  auto menu = std::make_shared<DbusMenu>(entries);
  menu->make_items();
  return MenuPtr(menu);
}

// ---------------------------------------------------------------------------------------------
// The item

namespace {

// The item's pixmap: ARGB32 in network byte order, as the protocol carries it.
std::optional<IconPixmap> pixmap_of_png(const std::string& png) {
  const GRef<GdkPixbuf> picture = decode_png(png);
  GdkPixbuf* pixbuf = picture.get();
  if (pixbuf == nullptr || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) return std::nullopt;
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::string argb;
  argb.reserve(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      argb += static_cast<char>(alpha ? p[3] : 255);
      argb += static_cast<char>(p[0]);
      argb += static_cast<char>(p[1]);
      argb += static_cast<char>(p[2]);
    }
  return IconPixmap{width, height, std::move(argb)};
}

}  // namespace

SniTray::~SniTray() {
  if (watcher_watch_id_ != 0) g_bus_unwatch_name(watcher_watch_id_);
  if (name_owner_id_ != 0) g_bus_unown_name(name_owner_id_);
  if (menu_) menu_->unexport();
  if (object_id_ != 0) g_dbus_connection_unregister_object(bus_.get(), object_id_);
}

GVariant* SniTray::pixmaps() const {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
  for (const IconPixmap& p : icon_) {
    GVariant* bytes =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, p.argb.data(), p.argb.size(), sizeof(char));
    g_variant_builder_add(&list, "(ii@ay)", p.width, p.height, bytes);
  }
  return g_variant_builder_end(&list);
}

GVariant* SniTray::property(const char* name) const {
  const std::string_view n(name);
  if (n == "Category") return g_variant_new_string("ApplicationStatus");
  if (n == "Id") return g_variant_new_string(id_.c_str());
  if (n == "Title") return g_variant_new_string(title_.c_str());
  if (n == "Status") return g_variant_new_string("Active");
  if (n == "WindowId") return g_variant_new_int32(0);
  if (n == "IconPixmap") return pixmaps();
  if (n == "OverlayIconPixmap" || n == "AttentionIconPixmap")
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
  if (n == "IconName") return g_variant_new_string(icon_name_.c_str());
  if (n == "IconThemePath" || n == "OverlayIconName" || n == "AttentionIconName" ||
      n == "AttentionMovieName")
    return g_variant_new_string("");
  if (n == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", pixmaps(), tooltip_.c_str(), "");
  if (n == "ItemIsMenu") return g_variant_new_boolean(TRUE);
  if (n == "Menu") return g_variant_new_object_path(kMenuPath);
  return nullptr;
}

void SniTray::emit(const char* signal) {
  g_dbus_connection_emit_signal(bus_.get(), nullptr, kItemPath, kItemInterface, signal, nullptr,
                                nullptr);
}

void SniTray::register_with_watcher() {
  if (!name_acquired_ || !watcher_present_) return;
  // Fire and forget: without a watcher the item simply stays unseen.
  g_dbus_connection_call(bus_.get(), kWatcherName, "/StatusNotifierWatcher", kWatcherName,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name_.c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

void SniTray::on_method(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant*, GDBusMethodInvocation* call, gpointer) {
  guarded([&] {
    // Activation is left to the host, which opens the menu (ItemIsMenu); scrolling does nothing.
    const std::string_view name(method);
    if (name == "ContextMenu" || name == "Activate" || name == "SecondaryActivate" ||
        name == "Scroll")
      g_dbus_method_invocation_return_value(call, nullptr);
    else
      g_dbus_method_invocation_return_error(call, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                            "unknown method %s", method);
  });
}

GVariant* SniTray::on_get_property(GDBusConnection*, const char*, const char*, const char*,
                                   const char* name, GError** error, gpointer self) {
  return guarded<GVariant*>(nullptr, [&]() -> GVariant* {
    GVariant* value = static_cast<SniTray*>(self)->property(name);
    if (value == nullptr)
      g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
    return value;
  });
}

void SniTray::on_name_acquired(GDBusConnection*, const char*, gpointer self_data) {
  guarded([&] {
    auto* self = static_cast<SniTray*>(self_data);
    self->name_acquired_ = true;
    self->register_with_watcher();
  });
}

void SniTray::on_watcher_appeared(GDBusConnection*, const char*, const char*, gpointer self_data) {
  guarded([&] {
    // Also when a watcher restarts: the new one knows nothing of us yet.
    auto* self = static_cast<SniTray*>(self_data);
    self->watcher_present_ = true;
    self->register_with_watcher();
  });
}

void SniTray::on_watcher_vanished(GDBusConnection*, const char*, gpointer self_data) {
  static_cast<SniTray*>(self_data)->watcher_present_ = false;
}

Result<std::shared_ptr<SniTray>> make_sni_tray(GDBusConnection* bus, const TrayConfig& config,
                                               std::string icon_png, MenuClick on_click) {
  static GDBusInterfaceInfo* const info = interface_info(kItemXml);
  static std::atomic<int> serial{0};
  if (bus == nullptr || info == nullptr) return fail("no session bus for the tray icon");

  std::shared_ptr<SniTray> tray(new SniTray());
  tray->bus_ = GRef<GDBusConnection>::retain(bus);
  tray->id_ = config.id;
  tray->title_ = config.title.value_or("Quellora");
  tray->tooltip_ = config.tooltip;
  tray->on_click_ = std::move(on_click);
  if (auto decoded = pixmap_of_png(icon_png)) tray->icon_.push_back(std::move(*decoded));

  static const GDBusInterfaceVTable vtable = {
      &SniTray::on_method, &SniTray::on_get_property, nullptr, {}};
  g_autoptr(GError) error = nullptr;
  tray->object_id_ =
      g_dbus_connection_register_object(bus, kItemPath, info, &vtable, tray.get(), nullptr, &error);
  if (tray->object_id_ == 0) return std::unexpected(to_error(error, "cannot export the tray icon"));

  tray->bus_name_ =
      "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
  tray->name_owner_id_ =
      g_bus_own_name_on_connection(bus, tray->bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                   &SniTray::on_name_acquired, nullptr, tray.get(), nullptr);
  tray->watcher_watch_id_ = g_bus_watch_name_on_connection(
      bus, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, &SniTray::on_watcher_appeared,
      &SniTray::on_watcher_vanished, tray.get(), nullptr);
  return tray;
}

Result<void> SniTray::set_menu(MenuPtr menu) {
  auto own = std::dynamic_pointer_cast<DbusMenu>(menu);
  if (!own) return fail("the tray icon takes only menus it made");
  if (menu_ && menu_ != own) menu_->unexport();
  if (auto exported = own->export_on(bus_.get(), on_click_); !exported) return exported;
  menu_ = std::move(own);
  return {};
}

Result<void> SniTray::set_tooltip(std::string_view text) {
  tooltip_ = std::string(text);
  emit("NewToolTip");
  return {};
}

}  // namespace quellora::platform::gtk
