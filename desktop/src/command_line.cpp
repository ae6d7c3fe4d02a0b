#include "command_line.hpp"

#include <filesystem>
#include <string>
#include <string_view>

#include "build_config.hpp"
#include "platform/desktop_backend.hpp"
#ifndef _WIN32
// The single-file install under the XDG folders is Linux's; a Windows install is the MSI's.
#include "embedded_assets.hpp"
#include "user_install.hpp"
#endif

namespace quellora::command_line {
namespace {

#ifdef _WIN32
constexpr std::string_view kHelp =
    "Usage: quellora [OPTION]\n"
    "Opens the Vemrakan sanctuary in its own window, with an icon in the notification area.\n"
    "\n"
    "Options:\n"
    "  --toggle           do what the hotkey does in the Quellora that is running\n"
    "                     (or start it)\n"
    "  --version          print the version and exit\n"
    "  --help             print this help and exit\n";
#else
// Lists the install options that only this build handles. A change to the options in `handle` has
// to be repeated here and in the Windows text.
constexpr std::string_view kHelp =
    "Usage: quellora [OPTION]\n"
    "Opens the Vemrakan sanctuary in its own window, with an icon in the notification area.\n"
    "\n"
    "Options:\n"
    "  --toggle           do what the hotkey does in the Quellora that is running\n"
    "                     (or start it); bind it to a key where the desktop has no\n"
    "                     global shortcuts for applications\n"
    "  --install-user     install this program for you alone, without root\n"
    "                     (~/.local/bin/quellora and a menu entry); run again to update\n"
    "  --uninstall-user   remove that install; your sittings and settings stay\n"
    "  --version          print the version and exit\n"
    "  --help             print this help and exit\n";

// Every outcome is gathered in `done`, so the message and the exit status are produced in one
// place for both directions.
int user_install_step(bool install, std::ostream& out, std::ostream& errors) {
  auto places = user_install::user_places();
  base::Result<void> done;
  if (!places) {
    // The two results hold different value types, so only the error is carried over.
    done = std::unexpected(places.error());
  } else if (install) {
    std::error_code error;
    // The link names the running executable itself, which argv[0] may not do when the program was
    // found through PATH. With the error code passed in, a failed read becomes a message instead
    // of an exception.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
      done = base::fail("cannot find this program's file: " + error.message());
    else
      done = user_install::install(*places, self, embedded_assets(), out);
  } else {
    done = user_install::uninstall(*places, out);
  }
  if (done) return 0;
  errors << "quellora: " << done.error().message << '\n';
  return 1;
}
#endif

}  // namespace

std::optional<int> handle(int argc, const char* const* argv, std::ostream& out,
                          std::ostream& errors) {
  // The first entry of argv is the program's name, so a count below 2 means no option, and argv[1]
  // must not be used as one.
  if (argc < 2) return std::nullopt;
  const std::string_view option = argv[1];
  // Tested before the option is looked at, so even "--help x" ends with status 2.
  if (argc > 2) {
    errors << "quellora: " << option << " takes no further arguments\n"
           << "Try 'quellora --help' for more information.\n";
    return 2;
  }
  if (option == "--help" || option == "-h") {
    out << kHelp;
    return 0;
  }
  if (option == "--version") {
    out << app::build::kProductName << " " << app::build::kVersion << '\n';
    return 0;
  }
  if (option == "--toggle")
    return platform::toggle_exit_status(platform::send_toggle(app::build::kIdentifier), errors);
#ifndef _WIN32
  // On Windows these two comparisons are left out, and the options end as unknown ones below.
  if (option == "--install-user") return user_install_step(true, out, errors);
  if (option == "--uninstall-user") return user_install_step(false, out, errors);
#endif
  errors << "quellora: unknown option " << option << "\n"
         << "Try 'quellora --help' for more information.\n";
  return 2;
}

}  // namespace quellora::command_line
