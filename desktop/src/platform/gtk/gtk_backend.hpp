#pragma once
// The backend of the real program: GTK 3 windows with WebKitGTK views on X11.
// Free of toolkit types, so the program's entry point needs no toolkit headers.

#include "platform/builder.hpp"

namespace quellora::platform::gtk {

class GtkBackend final : public Backend {
 public:
  // Opens the display (gtk_init) and builds the application from `definition`.
  Result<std::unique_ptr<Runtime>> build(AppDefinition definition) override;
};

}  // namespace quellora::platform::gtk
