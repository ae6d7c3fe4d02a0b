/* The peer of the startup benchmark: the least a program needs to show the built-in page
 * with WebKitGTK. It serves the rendered assets of a folder under the same origin the program
 * uses (quellora://localhost), so the page runs exactly as it does in the program. Every
 * engine setting stays at its default, unless --hardware-acceleration names the policy to use
 * (say, the program's own, so that only the host differs).
 * --uri loads another address in place of the built-in page (say, a page of the site), and
 * --hide-on-close makes closing the window hide it, as the program does when a tray shows its
 * icon, rather than quit.
 * Usage: bare_webview [--hardware-acceleration never|always|on-demand] [--uri URI]
 *                     [--hide-on-close] ASSET_FOLDER */
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

static void serve(WebKitURISchemeRequest* request, gpointer folder) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  char* file_name = g_build_filename(folder, path, NULL);
  GFile* file = g_file_new_for_path(file_name);
  GError* error = NULL;
  GFileInputStream* stream = g_file_read(file, NULL, &error);
  if (stream) {
    char* type = g_content_type_guess(file_name, NULL, 0, NULL);
    char* mime = g_content_type_get_mime_type(type);
    webkit_uri_scheme_request_finish(request, G_INPUT_STREAM(stream), -1, mime);
    g_free(mime);
    g_free(type);
    g_object_unref(stream);
  } else {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  }
  g_object_unref(file);
  g_free(file_name);
}

/* The policy named on the command line; FALSE if the name is none of them. */
static gboolean acceleration_policy(const char* name, WebKitHardwareAccelerationPolicy* policy) {
  if (strcmp(name, "never") == 0) {
    *policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
  } else if (strcmp(name, "always") == 0) {
    *policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
  } else if (strcmp(name, "on-demand") == 0) {
    *policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND;
  } else {
    return FALSE;
  }
  return TRUE;
}

static gboolean hide_instead(GtkWidget* window, GdkEvent* event, gpointer data) {
  (void)event;
  (void)data;
  gtk_widget_hide(window);
  return TRUE;
}

int main(int argc, char** argv) {
  char* acceleration = NULL;
  char* uri = NULL;
  gboolean hide_on_close = FALSE;
  GOptionEntry options[] = {
      {"hardware-acceleration", 0, 0, G_OPTION_ARG_STRING, &acceleration,
       "The engine's hardware acceleration policy (default: the engine's own)",
       "never|always|on-demand"},
      {"uri", 0, 0, G_OPTION_ARG_STRING, &uri, "The address to load (default: the built-in page)",
       "URI"},
      {"hide-on-close", 0, 0, G_OPTION_ARG_NONE, &hide_on_close,
       "Closing the window hides it instead of quitting", NULL},
      {NULL}};
  GError* error = NULL;
  if (!gtk_init_with_args(&argc, &argv, "ASSET_FOLDER", options, NULL, &error)) {
    g_printerr("bare_webview: %s\n", error->message);
    g_error_free(error);
    return 2;
  }
  WebKitHardwareAccelerationPolicy policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND;
  if (argc != 2 || (acceleration && !acceleration_policy(acceleration, &policy))) {
    g_printerr(
        "usage: bare_webview [--hardware-acceleration never|always|on-demand] [--uri URI] "
        "[--hide-on-close] ASSET_FOLDER\n");
    return 2;
  }
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "quellora", serve, argv[1], NULL);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "quellora");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "quellora");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  GtkWidget* view = webkit_web_view_new();
  if (acceleration) {
    webkit_settings_set_hardware_acceleration_policy(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)), policy);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  if (hide_on_close) g_signal_connect(window, "delete-event", G_CALLBACK(hide_instead), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri ? uri : "quellora://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
