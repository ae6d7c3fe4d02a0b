/*
 * Applies one background colour twice, as a CSS rule on the toplevel and as the web view's own
 * colour.
 */
#include "platform/gtk/window_background.hpp"

#include <cstdio>
#include <string>

#include "platform/gtk/gobject_ref.hpp"

namespace quellora::platform::gtk {
namespace {

std::string css_colour(const Rgba& c) {
  char text[32];
  std::snprintf(text, sizeof text, "rgba(%u,%u,%u,%.3f)", c.red, c.green, c.blue, c.alpha / 255.0);
  return text;
}

}  // namespace

void paint_background(GtkWindow* window, WebKitWebView* view, const Rgba& colour) {
  auto css = GRef<GtkCssProvider>::adopt(gtk_css_provider_new());
  const std::string rule = "window { background-color: " + css_colour(colour) + "; }";
  gtk_css_provider_load_from_data(css.get(), rule.c_str(), -1, nullptr);
  // The style context takes its own reference to the provider, so the local one may go when the
  // function returns.
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                 GTK_STYLE_PROVIDER(css.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // GdkRGBA takes channels from 0 to 1, so 51 becomes 51 / 255.0 = 0.2; an integer divisor would
  // cut it to 0.
  const GdkRGBA background{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0,
                           colour.alpha / 255.0};
  webkit_web_view_set_background_color(view, &background);
}

}  // namespace quellora::platform::gtk
