/*
 * Builds a GTK window around a web view and steers both through one set of rules. create runs
 * build, which makes the widgets, configures them and connects the signals before any page loads,
 * so the first navigation is already judged. The window's static handlers get the WebWindow as
 * user data and ask rules_ what to do; the download handler, shared by the whole context, looks it
 * up on the view instead. When the toplevel is destroyed, on_destroy sets destroyed_, and from
 * then on the window operations fail through alive, while the object itself lives until its last
 * shared_ptr goes.
 */
#include "platform/gtk/webkit/web_window.hpp"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>
#include <libsoup/soup.h>

#include <string>

#include "platform/gtk/guarded_callback.hpp"
#include "platform/gtk/host_application.hpp"
#include "platform/gtk/key_values.hpp"
#include "platform/gtk/window_background.hpp"
#include "platform/gtk/window_icon.hpp"
#include "platform/gtk/x11/active_window.hpp"

namespace quellora::platform::gtk {
namespace {

// The copy gives the C API the terminating null that a string_view need not have. The script runs
// in the top frame only, before the page's own scripts, and with no allow or block list it applies
// to every address. The manager keeps its own reference, so g_autoptr drops just the local one.
void add_user_script(WebKitUserContentManager* content, std::string_view text) {
  const std::string source(text);
  g_autoptr(WebKitUserScript) script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
}

std::string request_uri(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

// A missing Content-Disposition reaches is_download as nullopt, distinct from a header that is
// present but empty. A response may carry no HTTP headers at all, hence the null check before the
// lookup.
bool would_download(WebKitResponsePolicyDecision* decision) {
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
  const char* disposition =
      headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  return is_download(webkit_response_policy_decision_is_mime_type_supported(decision),
                     disposition ? std::optional<std::string_view>(disposition) : std::nullopt);
}

// The window a view belongs to, for the context's signals, which name only the view.
constexpr char kWindowKey[] = "quellora-web-window";

// Cancelled before the engine picks a file name: nothing is written, and no file is replaced.
gboolean refuse_destination(WebKitDownload* download, gchar*, gpointer) {
  webkit_download_cancel(download);
  return TRUE;  // handled: the engine chooses no destination of its own
}

}  // namespace

Result<std::shared_ptr<WebWindow>> WebWindow::create(HostApplication& app, WindowSpec spec) {
  // The constructor is private, so make_shared cannot reach it. If build fails, TRY returns the
  // error and the shared_ptr destroys the half-built window, which the destructor's null checks
  // allow for.
  std::shared_ptr<WebWindow> window(new WebWindow(std::move(spec)));
  TRY(window->build(app));
  return window;
}

Result<void> WebWindow::build(HostApplication& app) {
  app_ = &app;
  // A bad address fails the window before anything of it is made.
  const std::string address = TRY(start_address(rules_.spec().config));
  TRY(create_widgets());
  configure();
  set_icons();
  connect_signals();
  start(address);
  return {};
}

Result<void> WebWindow::create_widgets() {
  auto content = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  for (std::string_view script : rules_.document_start_scripts())
    add_user_script(content.get(), script);

  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app_->web_context(), "settings",
                              app_->web_settings(), "user-content-manager", content.get(),
                              "is-controlled-by-automation", app_->automated(), nullptr));
  if (!view) return fail("cannot create the web view");
  // A new widget starts with a floating reference; g_object_ref_sink turns it into a real one,
  // which adopt takes over without adding another.
  view_ = GRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!window) return fail("cannot create the window");
  // GTK itself owns the first reference to a toplevel and drops it on destroy, so retain adds one
  // of our own. It keeps the pointer valid after a close, when the destructor still has handlers
  // to disconnect from it.
  window_ = GRef<GtkWindow>::retain(GTK_WINDOW(window));
  return {};
}

void WebWindow::configure() {
  const WindowConfig& config = rules_.spec().config;
  GtkWindow* window = window_.get();
  GtkWidget* window_widget = GTK_WIDGET(window);

  // The background shows until the page paints.
  paint_background(window, view_.get(), config.background);

  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, config.inner_size.width, config.inner_size.height);
  // One positive side is enough to set the hint: 400 by 0 asks for a minimum width of 400 and
  // passes 0 for the height.
  if (config.min_inner_size.width > 0 || config.min_inner_size.height > 0) {
    GdkGeometry hints{};
    hints.min_width = config.min_inner_size.width;
    hints.min_height = config.min_inner_size.height;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  // On Wayland the compositor places windows; only an X11 window manager takes the hint.
  if (config.centred && GDK_IS_X11_DISPLAY(gtk_widget_get_display(window_widget)))
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_deletable(window, config.closable);
  gtk_window_set_accept_focus(window, config.focusable);
  gtk_window_set_focus_on_map(window, config.focus);
  gtk_window_set_keep_above(window, config.always_on_top);
  gtk_window_set_keep_below(window, config.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
  if (config.visible_on_all_workspaces) gtk_window_stick(window);
  if (config.maximized) gtk_window_maximize(window);
  if (config.fullscreen) gtk_window_fullscreen(window);
  // The web view registers itself as a drop target; unsetting that keeps dropped items from
  // reaching the page.
  if (!config.drag_drop) gtk_drag_dest_unset(GTK_WIDGET(view_.get()));
}

void WebWindow::set_icons() {
  set_window_icon(window_.get(), app_->identity().identifier, app_->assets());
}

void WebWindow::connect_signals() {
  WebKitWebView* view = view_.get();
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  // One handler for the whole context, however many windows share it; it finds the window by
  // the download's view.
  g_object_set_data(G_OBJECT(view), kWindowKey, this);
  WebKitWebContext* context = app_->web_context();
  // The search matches on the function alone. The handler is connected with null data, so a
  // window's destructor, which disconnects by its own pointer, leaves it in place for the other
  // windows.
  if (!g_signal_handler_find(context, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                             reinterpret_cast<gpointer>(on_download_started), nullptr))
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
  GtkWindow* window = window_.get();
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
  // Connected to the window, so it runs before the web view sees the key.
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), this);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
}

void WebWindow::start(const std::string& address) {
  const WindowConfig& config = rules_.spec().config;
  GtkWidget* view = GTK_WIDGET(view_.get());
  gtk_container_add(GTK_CONTAINER(window_.get()), view);
  // The view is shown even if the window stays hidden, so a later show() has only the toplevel to
  // show.
  gtk_widget_show(view);
  if (config.visible) gtk_widget_show(GTK_WIDGET(window_.get()));
  // Under WebDriver the driver decides what the view loads.
  if (!app_->automated()) webkit_web_view_load_uri(view_.get(), address.c_str());
}

WebWindow::~WebWindow() {
  // Handlers go first, because gtk_widget_destroy emits "destroy" and would otherwise call back
  // into an object being torn down. The view may outlive this object through other references, so
  // its key is cleared too: a later download then finds no window instead of a dangling pointer.
  if (view_) {
    g_signal_handlers_disconnect_by_data(view_.get(), this);
    g_object_set_data(G_OBJECT(view_.get()), kWindowKey, nullptr);
  }
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_.get(), this);
    if (!destroyed_) gtk_widget_destroy(GTK_WIDGET(window_.get()));
  }
}

Result<void> WebWindow::alive() const {
  if (destroyed_ || !window_) return fail("the window is gone");
  return {};
}

Result<void> WebWindow::show() {
  if (auto ok = alive(); !ok) return ok;
  gtk_widget_show(GTK_WIDGET(window_.get()));
  return {};
}

Result<void> WebWindow::minimize() {
  if (auto ok = alive(); !ok) return ok;
  gtk_window_iconify(window_.get());
  return {};
}

Result<void> WebWindow::unminimize() {
  if (auto ok = alive(); !ok) return ok;
  gtk_window_deiconify(window_.get());
  return {};
}

Result<void> WebWindow::set_focus() {
  if (auto ok = alive(); !ok) return ok;
  // The GdkWindow is null until the widget is realised; the X11 branch is then skipped, as there
  // is no window to ask for the server time.
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_.get()));
  if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) {
    // The window manager's focus-stealing guard wants a current timestamp.
    gtk_window_present_with_time(window_.get(), gdk_x11_get_server_time(gdk_window));
    return {};
  }
  // A Wayland compositor gives the focus to a request that carries an activation token from
  // the user's action (a launcher, a keyboard shortcut); without one it may only mark the
  // window as wanting attention.
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_.get()));
  if (GDK_IS_WAYLAND_DISPLAY(display)) {
    if (auto token = app_->take_activation_token())
      gdk_wayland_display_set_startup_notification_id(display, token->c_str());
  }
  gtk_window_present_with_time(window_.get(), GDK_CURRENT_TIME);
  return {};
}

Result<void> WebWindow::hide() {
  if (auto ok = alive(); !ok) return ok;
  gtk_widget_hide(GTK_WIDGET(window_.get()));
  return {};
}

Result<bool> WebWindow::is_visible() {
  TRY(alive());
  return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(window_.get())));
}

Result<bool> WebWindow::is_focused() {
  TRY(alive());
  if (!gtk_widget_get_visible(GTK_WIDGET(window_.get()))) return false;
  // An answer from the X11 window manager wins, whether true or false; nullopt, as on Wayland,
  // falls through to the next source.
  if (auto active = window_manager_says_active(window_.get())) return *active;
  // A Wayland compositor says which toplevel it has activated; GTK's own flag follows the
  // keyboard focus, which a seat without a keyboard never gives.
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_.get()));
  if (gdk_window && GDK_IS_WAYLAND_WINDOW(gdk_window))
    return (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_FOCUSED) != 0;
  return static_cast<bool>(gtk_window_is_active(window_.get()));
}

Result<std::string> WebWindow::url() {
  TRY(alive());
  const char* uri = webkit_web_view_get_uri(view_.get());
  if (!uri) return fail("the window shows no address yet");
  return std::string(uri);
}

Result<void> WebWindow::navigate(std::string_view url) {
  if (auto ok = alive(); !ok) return ok;
  const std::string text(url);
  webkit_web_view_load_uri(view_.get(), text.c_str());
  return {};
}

Result<void> WebWindow::eval(std::string_view script) {
  if (auto ok = alive(); !ok) return ok;
  // The length is passed explicitly, since a string_view need not end in a null. Without a
  // callback neither the result nor a script error comes back: success means only that the script
  // was handed to the engine.
  webkit_web_view_evaluate_javascript(view_.get(), script.data(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  return {};
}

void WebWindow::on_event(std::function<bool(WindowEvent)> handler) {
  rules_.on_event(std::move(handler));
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
  const WindowRules& rules = static_cast<WebWindow*>(data)->rules_;
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // An answer the engine would save to a file, in the top frame or any frame below it.
    const bool refused = guarded(true, [&] {
      // The rules are asked only when the response would become a download. If the check itself
      // fails, the fallback true refuses it.
      return would_download(WEBKIT_RESPONSE_POLICY_DECISION(decision)) && rules.download_refused();
    });
    // FALSE leaves the response to the engine's default handling; TRUE says the decision was made
    // here.
    if (!refused) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Ignored before the rules hear of it, so no window opens even if the call below fails.
    webkit_policy_decision_ignore(decision);
    guarded([&] { rules.new_window_requested(request_uri(action)); });
    return TRUE;
  }
  // A failure while judging counts as a refusal: the fallback is false, so the navigation is
  // ignored.
  const bool allowed = guarded(false, [&] {
    return rules.navigation(request_uri(action), webkit_navigation_action_is_user_gesture(
                                                     action)) == NavigationDecision::allow;
  });
  if (allowed)
    webkit_policy_decision_use(decision);
  else
    webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* WebWindow::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  guarded([&] { static_cast<WebWindow*>(data)->rules_.new_window_requested(request_uri(action)); });
  return nullptr;  // never a second window
}

void WebWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                          gpointer data) {
  static_cast<WebWindow*>(data)->rules_.page_crashed();
}

// Whatever still starts a download (a link with a download attribute, a script) goes to the
// window of its view.
void WebWindow::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  // A download with no view, or with one whose WebWindow is gone, is judged with null rules; a
  // failure counts as refused.
  const bool refused = guarded(true, [&] {
    WebKitWebView* view = webkit_download_get_web_view(download);
    auto* self =
        view ? static_cast<WebWindow*>(g_object_get_data(G_OBJECT(view), kWindowKey)) : nullptr;
    return platform::download_refused(self ? &self->rules_ : nullptr);
  });
  if (!refused) return;
  // Connected before the cancel, so that if the engine still asks for a destination, that is
  // refused as well.
  g_signal_connect(download, "decide-destination", G_CALLBACK(refuse_destination), nullptr);
  webkit_download_cancel(download);
}

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  // TRUE stops the close; FALSE lets GTK go on to destroy the toplevel, which leads to on_destroy.
  return static_cast<WebWindow*>(data)->rules_.close_cancelled();
}

gboolean WebWindow::on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  // TRUE keeps the key from the page. On a failure the fallback FALSE passes it on, so typing
  // still works.
  return guarded(FALSE, [&]() -> gboolean {
    return static_cast<WebWindow*>(data)->rules_.key_taken(accelerator_of(*event));
  });
}

void WebWindow::on_destroy(GtkWidget*, gpointer data) {
  static_cast<WebWindow*>(data)->destroyed_ = true;
}

}  // namespace quellora::platform::gtk
