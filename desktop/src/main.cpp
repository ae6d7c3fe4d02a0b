// The program: the GTK backend, the built-in assets, and the host's startup.
#include "embedded_assets.hpp"
#include "lib/startup.hpp"
#include "shell/gtk/gtk_backend.hpp"

int main() {
  quellora::shell::gtk::GtkBackend backend;
  return quellora::app::run(backend, quellora::embedded_assets());
}
