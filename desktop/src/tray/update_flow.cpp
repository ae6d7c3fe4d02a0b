#include "update_flow.hpp"

#include <thread>

#include "build_config.hpp"
#include "lib/shield.hpp"

namespace quellora::tray {

namespace {

void notify(shell::Application& app, const UpdateNotice& notice) {
  app::notify_unless_shielded(app, notice.title, notice.body);
}

}  // namespace

UpdateNotice cannot_check_notice() {
  return {"Quellora",
          "Couldn't check for updates (offline?). Your sadhna works offline all the same."};
}

UpdateNotice up_to_date_notice(std::string_view current) {
  return {"Quellora is up to date",
          "You have the latest version (" + std::string(current) + "). Velmoa \U0001F64F"};
}

UpdateNotice updating_notice(std::string_view found) {
  return {"Updating Quellora", "Version " + std::string(found) +
                                   " is downloading; Quellora restarts when it is ready. "
                                   "Velmoa \U0001F64F"};
}

UpdateNotice cannot_install_notice(std::string_view site_host) {
  return {"Quellora",
          "The update couldn't be installed just now. Please try again later, or download it "
          "from " +
              std::string(site_host) + "/apps."};
}

void run_update_check(shell::Application& app) {
  auto updater = app.create_updater();
  if (!updater) return notify(app, cannot_check_notice());

  const auto answer = (*updater)->check();
  if (!answer) return notify(app, cannot_check_notice());
  if (!*answer) return notify(app, up_to_date_notice(app.config().identity.version));

  const shell::FoundUpdate& found = **answer;
  notify(app, updating_notice(found.version));
  if (!(*updater)->download_and_install(found))
    return notify(app, cannot_install_notice(app::build::kSiteHost));
  // The new program starts from the UI thread, after what is already queued there.
  app.post([&app] { app.restart(); });
}

void start_update_check(shell::Application& app) {
  std::thread([&app] {
    // Nothing may escape a thread; a failure that does ends this check without a word.
    try {
      run_update_check(app);
    } catch (...) {
    }
  }).detach();
}

}  // namespace quellora::tray
