// The tray icon on a private session bus: what a notification-area host reads from the item
// and its menu, and what a click through the menu protocol delivers.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gtk/dbus/sni_tray.hpp"

namespace quellora::testing {
namespace {

using platform::MenuEntry;

// Runs the default main context until `done` holds or two seconds pass.
bool spin_until(const std::function<bool()>& done) {
  const gint64 deadline = g_get_monotonic_time() + 2 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
  return done();
}

GDBusConnection* connect(const char* address) {
  return g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

// A 2x1 PNG: one opaque red pixel, one half-transparent blue one.
std::string tiny_png() {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 2, 1);
  guchar* p = gdk_pixbuf_get_pixels(pixbuf);
  const guchar pixels[] = {255, 0, 0, 255, 0, 0, 255, 128};
  std::copy(std::begin(pixels), std::end(pixels), p);
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
  std::string png(buffer, size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return png;
}

// Plays org.kde.StatusNotifierWatcher: records every registration.
struct FakeWatcher {
  static void on_method(GDBusConnection*, const char*, const char*, const char*, const char*,
                        GVariant* params, GDBusMethodInvocation* call, gpointer self) {
    const char* service = nullptr;
    g_variant_get(params, "(&s)", &service);
    static_cast<FakeWatcher*>(self)->registered.emplace_back(service);
    g_dbus_method_invocation_return_value(call, nullptr);
  }

  void start(GDBusConnection* bus) {
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.kde.StatusNotifierWatcher'>"
        "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
        "</interface></node>",
        nullptr);
    static const GDBusInterfaceVTable vtable = {&FakeWatcher::on_method, nullptr, nullptr, {}};
    object = g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", node->interfaces[0],
                                               &vtable, this, nullptr, nullptr);
    owner = g_bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher",
                                         G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr, nullptr,
                                         nullptr);
    bus_ = bus;
  }
  void stop() {
    g_bus_unown_name(owner);
    g_dbus_connection_unregister_object(bus_, object);
  }

  GDBusConnection* bus_ = nullptr;
  guint object = 0;
  guint owner = 0;
  std::vector<std::string> registered;
};

class SniTrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
    app_ = connect(g_test_dbus_get_bus_address(bus_));
    host_ = connect(g_test_dbus_get_bus_address(bus_));
    ASSERT_TRUE(app_ && host_);
  }
  void TearDown() override {
    tray_.reset();
    g_object_unref(app_);
    g_object_unref(host_);
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }

  void make_tray() {
    platform::TrayConfig config{"main", "icons/icon-32.png", "", {}};
    auto made = platform::gtk::make_sni_tray(
        app_, config, tiny_png(), [this](std::string_view id) { clicks_.emplace_back(id); });
    ASSERT_TRUE(made) << made.error().message;
    tray_ = *made;
    ASSERT_TRUE(tray_->set_menu({
        MenuEntry::text_item("count", "🟢 Active Sadhaks in Dhyan: connecting…", false),
        MenuEntry::text_item("start", "Start_60"),
        MenuEntry::separator_line(),
        MenuEntry::text_item("quit", "Quit Quellora"),
        MenuEntry::check_item("drone", "Drone", /*checked=*/true),
    }));
    ASSERT_TRUE(tray_->set_tooltip("Quellora Vova-Radodev"));
    // The bus name is taken asynchronously; the item answers once it is.
    ASSERT_TRUE(spin_until([&] {
      GVariant* id = item_property("Id");
      if (id != nullptr) g_variant_unref(id);
      return id != nullptr;
    }));
  }

  GVariant* call(const char* path, const char* interface, const char* method, GVariant* args,
                 GError** error = nullptr) {
    GVariant* reply = nullptr;
    bool finished = false;
    struct Pending {
      GVariant** reply;
      bool* finished;
      GError** error;
    } pending{&reply, &finished, error};
    g_dbus_connection_call(
        host_, tray_->bus_name().c_str(), path, interface, method, args, nullptr,
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* p = static_cast<Pending*>(data);
          *p->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, p->error);
          *p->finished = true;
        },
        &pending);
    spin_until([&] { return finished; });
    return reply;
  }

  GVariant* item_property(const char* name) {
    GVariant* reply = call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
    if (reply == nullptr) return nullptr;
    GVariant* boxed = nullptr;
    g_variant_get(reply, "(v)", &boxed);
    g_variant_unref(reply);
    return boxed;
  }

  std::string printed(GVariant* value) {
    gchar* text = g_variant_print(value, FALSE);
    std::string out(text);
    g_free(text);
    g_variant_unref(value);
    return out;
  }

  GTestDBus* bus_ = nullptr;
  GDBusConnection* app_ = nullptr;
  GDBusConnection* host_ = nullptr;
  std::shared_ptr<platform::gtk::SniTray> tray_;
  std::vector<std::string> clicks_;
};

TEST_F(SniTrayTest, RegistersWithTheWatcherAndAgainWhenANewOneAppears) {
  FakeWatcher watcher;
  watcher.start(host_);
  make_tray();
  ASSERT_TRUE(spin_until([&] { return watcher.registered.size() == 1; }));
  EXPECT_EQ(watcher.registered[0], tray_->bus_name());
  EXPECT_TRUE(tray_->bus_name().starts_with("org.kde.StatusNotifierItem-"));

  watcher.stop();
  FakeWatcher restarted;
  restarted.start(host_);
  EXPECT_TRUE(spin_until([&] { return restarted.registered.size() == 1; }));
  restarted.stop();
}

TEST_F(SniTrayTest, ItemPropertiesForTheHost) {
  make_tray();
  EXPECT_EQ(printed(item_property("Category")), "'ApplicationStatus'");
  EXPECT_EQ(printed(item_property("Status")), "'Active'");
  EXPECT_EQ(printed(item_property("ItemIsMenu")), "true");
  EXPECT_EQ(printed(item_property("Menu")), "'/MenuBar'");
  // ARGB in network byte order: opaque red, then half-transparent blue.
  EXPECT_EQ(printed(item_property("IconPixmap")),
            "[(2, 1, [0xff, 0xff, 0x00, 0x00, 0x80, 0x00, 0x00, 0xff])]");
  EXPECT_EQ(printed(item_property("ToolTip")),
            "('', [(2, 1, [0xff, 0xff, 0x00, 0x00, 0x80, 0x00, 0x00, 0xff])], "
            "'Quellora Vova-Radodev', '')");
}

TEST_F(SniTrayTest, MenuLayoutClicksAndLabelUpdates) {
  make_tray();
  GVariant* layout = call("/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                          g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  ASSERT_TRUE(layout);
  EXPECT_EQ(printed(layout),
            "(1, (0, {'children-display': <'submenu'>}, "
            "[<(1, {'label': <'🟢 Active Sadhaks in Dhyan: connecting…'>, 'enabled': <false>}, "
            "@av [])>, <(2, {'label': <'Start__60'>, 'enabled': <true>}, @av [])>, "
            "<(3, {'type': <'separator'>}, @av [])>, "
            "<(4, {'label': <'Quit Quellora'>, 'enabled': <true>}, @av [])>, "
            "<(5, {'label': <'Drone'>, 'enabled': <true>, 'toggle-type': <'checkmark'>, "
            "'toggle-state': <1>}, @av [])>]))");

  // Clicks reach the listener by string id; a disabled item and other events do not.
  for (int id : {1, 2, 3, 5})
    g_variant_unref(call("/MenuBar", "com.canonical.dbusmenu", "Event",
                         g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u)));
  g_variant_unref(call("/MenuBar", "com.canonical.dbusmenu", "Event",
                       g_variant_new("(isvu)", 4, "hovered", g_variant_new_int32(0), 0u)));
  GError* error = nullptr;
  EXPECT_EQ(call("/MenuBar", "com.canonical.dbusmenu", "Event",
                 g_variant_new("(isvu)", 99, "clicked", g_variant_new_int32(0), 0u), &error),
            nullptr);
  g_clear_error(&error);
  EXPECT_EQ(clicks_, (std::vector<std::string>{"start", "drone"}));

  // A new label is announced and served.
  std::vector<std::string> announced;
  const guint subscription = g_dbus_connection_signal_subscribe(
      host_, nullptr, "com.canonical.dbusmenu", "ItemsPropertiesUpdated", "/MenuBar", nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* params,
         gpointer out) {
        gchar* text = g_variant_print(params, FALSE);
        static_cast<std::vector<std::string>*>(out)->emplace_back(text);
        g_free(text);
      },
      &announced, nullptr);
  // A round trip from the same connection: the bus has the subscription once it answers.
  g_variant_unref(
      call("/MenuBar", "com.canonical.dbusmenu", "AboutToShow", g_variant_new("(i)", 0)));
  ASSERT_TRUE(tray_->set_label("count", "🟢 7 Active Sadhaks in Dhyan"));
  EXPECT_FALSE(tray_->set_label("nothing", "text"));
  ASSERT_TRUE(spin_until([&] { return !announced.empty(); }));
  EXPECT_EQ(announced[0], "([(1, {'label': <'🟢 7 Active Sadhaks in Dhyan'>})], [])");
  g_dbus_connection_signal_unsubscribe(host_, subscription);
  EXPECT_EQ(printed(call("/MenuBar", "com.canonical.dbusmenu", "GetProperty",
                         g_variant_new("(is)", 1, "label"))),
            "(<'🟢 7 Active Sadhaks in Dhyan'>,)");

  // Another menu takes the place of the first under a new revision.
  ASSERT_TRUE(tray_->set_menu({MenuEntry::text_item("quit", "Quit")}));
  EXPECT_EQ(printed(call("/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                         g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)))),
            "(2, (0, {'children-display': <'submenu'>}, "
            "[<(1, {'label': <'Quit'>, 'enabled': <true>}, @av [])>]))");
}

TEST_F(SniTrayTest, GroupMethodsAnswerForKnownItemsAndNameTheUnknownOnes) {
  make_tray();
  const auto ids = [](std::initializer_list<gint32> list) {
    return g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, std::data(list), list.size(),
                                     sizeof(gint32));
  };
  const auto names = [](const char* name) { return g_variant_new_strv(&name, 1); };

  EXPECT_EQ(printed(call("/MenuBar", "com.canonical.dbusmenu", "GetGroupProperties",
                         g_variant_new("(@ai@as)", ids({2, 99}), names("label")))),
            "([(2, {'label': <'Start__60'>})],)");
  // No ids asked for: every item, the root included.
  EXPECT_EQ(printed(call("/MenuBar", "com.canonical.dbusmenu", "GetGroupProperties",
                         g_variant_new("(@ai@as)", ids({}), names("type")))),
            "([(0, {}), (1, {}), (2, {}), (3, {'type': <'separator'>}), (4, {}), (5, {})],)");

  GVariantBuilder events;
  g_variant_builder_init(&events, G_VARIANT_TYPE("a(isvu)"));
  for (int id : {2, 99, 1})
    g_variant_builder_add(&events, "(isvu)", id, "clicked", g_variant_new_int32(0), 0u);
  EXPECT_EQ(printed(call("/MenuBar", "com.canonical.dbusmenu", "EventGroup",
                         g_variant_new("(a(isvu))", &events))),
            "([99],)");
  EXPECT_EQ(clicks_, std::vector<std::string>{"start"});  // item 1 is disabled

  EXPECT_EQ(printed(call("/MenuBar", "com.canonical.dbusmenu", "AboutToShowGroup",
                         g_variant_new("(@ai)", ids({0, 2, 99})))),
            "([], [99])");

  GError* error = nullptr;
  EXPECT_EQ(call("/MenuBar", "com.canonical.dbusmenu", "GetProperty",
                 g_variant_new("(is)", 99, "label"), &error),
            nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS)) << error->message;
  g_clear_error(&error);
}

}  // namespace
}  // namespace quellora::testing
