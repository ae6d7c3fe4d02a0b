// The backend contract over the GTK backend: real WebKitGTK windows on a private X server with
// a window manager, no session bus (the tray is the in-memory one), a data folder of its own.

#include <gtk/gtk.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "contract/backend_contract.hpp"
#include "platform/gtk/gobject_ref.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/webkit/web_window.hpp"

namespace quellora::testing {
namespace {

using platform::gtk::GRef;

WebKitWebView* view_of(platform::Window& window) {
  return dynamic_cast<platform::gtk::WebWindow&>(window).view();
}

GtkWidget* toplevel_of(platform::Window& window) {
  return gtk_widget_get_toplevel(GTK_WIDGET(view_of(window)));
}

std::string quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

void run_script(platform::Window& window, const std::string& script) {
  webkit_web_view_evaluate_javascript(view_of(window), script.c_str(), -1, nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

class GtkDriver final : public BackendDriver {
 public:
  base::Result<std::unique_ptr<platform::Runtime>> build(
      platform::AppDefinition definition) override {
    return platform::gtk::GtkBackend().build(std::move(definition));
  }
  bool wait_until(const std::function<bool()>& done) override {
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!done()) {
      if (g_get_monotonic_time() > deadline) return false;
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
    }
    return true;
  }
  bool page_loaded(platform::Window& window) override {
    WebKitWebView* view = view_of(window);
    const char* title = webkit_web_view_get_title(view);
    return !webkit_web_view_is_loading(view) && title && *title;
  }
  void user_closes(platform::Window& window) override {
    gtk_window_close(GTK_WINDOW(toplevel_of(window)));
  }
  void user_presses(platform::Window& window, platform::Accelerator key) override {
    GtkWidget* toplevel = toplevel_of(window);
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(toplevel)));
    event->key.keyval = key.key == platform::Key::q ? GDK_KEY_q : GDK_KEY_VoidSymbol;
    event->key.length = 1;
    event->key.string = g_strdup("q");
    event->key.state = (key.modifiers & platform::Accelerator::control) ? GDK_CONTROL_MASK : 0;
    event->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(
        event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_grab_focus(GTK_WIDGET(view_of(window)));  // where a click would put it
    gtk_widget_event(toplevel, event);
    gdk_event_free(event);
  }
  std::string keys_the_page_saw(platform::Window& window) override {
    // Written down by the page's own listener, read back without blocking the loop: the answer
    // lands in the next call's.
    // The answer may land after this driver is gone (in a later test's loop), so the callback
    // shares the text it writes rather than pointing into the driver.
    auto& seen = seen_[&window];
    if (!seen) seen = std::make_shared<std::string>();
    webkit_web_view_evaluate_javascript(
        view_of(window), "window.__keys || ''", -1, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
          const std::unique_ptr<std::shared_ptr<std::string>> seen(
              static_cast<std::shared_ptr<std::string>*>(data));
          auto value = GRef<JSCValue>::adopt(
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr));
          g_autofree char* text = value ? jsc_value_to_string(value.get()) : nullptr;
          if (text) **seen = text;
        },
        new std::shared_ptr<std::string>(seen));
    return *seen;
  }
  void page_crashes(platform::Window& window) override {
    webkit_web_view_terminate_web_process(view_of(window));
  }
  void page_navigates(platform::Window& window, std::string_view url) override {
    run_script(window, "location.href = " + quoted(url) + ";");
  }
  void page_opens_window(platform::Window& window, std::string_view url) override {
    run_script(window, "window.open(" + quoted(url) + ");");
  }
  void page_downloads(platform::Window& window, std::string_view url) override {
    const std::string address(url);
    downloads_.push_back(GRef<WebKitDownload>::adopt(
        webkit_web_view_download_uri(view_of(window), address.c_str())));
  }
  void page_calls(platform::Window& window, std::string command, std::string args_json,
                  std::function<void(std::string)> settled) override {
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "command", "s", command.c_str());
    g_variant_dict_insert(&arguments, "args", "s", args_json.c_str());
    auto* callback = new std::function<void(std::string)>(std::move(settled));
    webkit_web_view_call_async_javascript_function(
        view_of(window),
        "return window.__SHELL__.core.invoke(command, JSON.parse(args))"
        ".then(r => 'ok ' + JSON.stringify(r), e => 'error ' + e);",
        -1, g_variant_dict_end(&arguments), nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::function<void(std::string)>> settled(
              static_cast<std::function<void(std::string)>*>(data));
          auto value = GRef<JSCValue>::adopt(webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(view), result, nullptr));
          g_autofree char* text = value ? jsc_value_to_string(value.get()) : nullptr;
          (*settled)(text ? text : "error (no answer)");
        },
        callback);
  }

 private:
  std::vector<GRef<WebKitDownload>> downloads_;
  std::map<platform::Window*, std::shared_ptr<std::string>> seen_;
};

INSTANTIATE_TEST_SUITE_P(Gtk, BackendContract, ::testing::Values(DriverFactory([] {
                           return std::unique_ptr<BackendDriver>(new GtkDriver);
                         })),
                         backend_name);

// A private X server with a window manager for the whole program, ended with it.
class PrivateDisplay : public ::testing::Environment {
 public:
  void SetUp() override {
    // Xvfb picks a free display itself (-displayfd); beside other servers starting at the same
    // moment it can still lose one, so a server that does not answer is replaced.
    std::string display;
    for (int attempt = 0; attempt < 5 && display.empty(); ++attempt) display = start_server();
    ASSERT_FALSE(display.empty()) << "no X server would start";
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    manager_ = fork();
    if (manager_ == 0) {
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    // No session bus: the tray is the in-memory one and nothing reaches the user's desktop.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    folder_ =
        std::filesystem::temp_directory_path() / ("quellora-contract-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder_ / "cache").c_str(), 1);
    g_usleep(300 * 1000);  // openbox takes the screen; focus cases wait for it anyway
  }
  // Whether the server of `display` (":N") takes a connection on its local socket, by path or
  // in the abstract namespace (the two Xlib tries).
  static bool answers(const std::string& display) {
    const std::string path = "/tmp/.X11-unix/X" + display.substr(1);
    for (const bool abstract : {false, true}) {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::size_t offset = abstract ? 1 : 0;  // abstract: a leading NUL
      if (offset + path.size() >= sizeof address.sun_path) return false;
      path.copy(address.sun_path + offset, path.size());
      const auto length =
          static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
      const int socket_fd = socket(AF_UNIX, SOCK_STREAM, 0);
      if (socket_fd < 0) return false;
      const bool connected =
          connect(socket_fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
      close(socket_fd);
      if (connected) return true;
    }
    return false;
  }

  // Starts Xvfb and gives its display once it answers; "" (and no server) when it does not.
  std::string start_server() {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    server_ = fork();
    if (server_ == 0) {
      close(pipe_fds[0]);
      const std::string fd = std::to_string(pipe_fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
             "1280x1024x24", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipe_fds[1]);
    char number[16] = {};
    const ssize_t n = read(pipe_fds[0], number, sizeof number - 1);
    close(pipe_fds[0]);
    std::string display = n > 0 ? ":" + std::string(number, static_cast<std::size_t>(n)) : "";
    while (!display.empty() && display.back() == '\n') display.pop_back();
    if (!display.empty() && answers(display)) return display;
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
      server_ = -1;
    }
    return {};
  }

  void TearDown() override {
    for (pid_t pid : {manager_, server_})
      if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  pid_t server_ = -1;
  pid_t manager_ = -1;
  std::filesystem::path folder_;
};

const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new PrivateDisplay);

}  // namespace
}  // namespace quellora::testing
