#pragma once
// The backend of the real program: GTK 3 windows with WebKitGTK views on X11.
// Free of toolkit types, so the program's entry point needs no toolkit headers.

#include <optional>
#include <ostream>
#include <string>

#include "platform/builder.hpp"

namespace quellora::platform::gtk {

class GtkBackend final : public Backend {
 public:
  // Opens the display (gtk_init) and builds the application from `definition`.
  Result<std::unique_ptr<Runtime>> build(AppDefinition definition) override;
};

// `quellora --toggle`: asks the running program (the one that owns the identifier's name on the
// session bus) to run the hotkey action. 0 when it took the request; 1, with a sentence on
// `errors`, when the name's owner is another program or does not answer; nothing when no
// program is running, so the caller starts one.
std::optional<int> toggle_running_program(const std::string& identifier, std::ostream& errors);

}  // namespace quellora::platform::gtk
