#include "tray/update_flow.hpp"

namespace quellora::tray {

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

void run_update_check(platform::Application& app, TrayHost& host, UpdateChecks& checks,
                      std::stop_token stop) {
  // After quit nothing is said or done: every notice and the restart pass through `checks`.
  const auto say = [&](const UpdateNotice& notice) {
    checks.deliver(stop, [&] { host.notify_unless_shielded(app, notice.title, notice.body); });
  };
  auto updater = app.create_updater(stop);
  if (!updater) return say(cannot_check_notice());

  const auto answer = (*updater)->check();
  if (!answer) return say(cannot_check_notice());
  if (!*answer) return say(up_to_date_notice(app.config().identity.version));

  const platform::FoundUpdate& found = **answer;
  say(updating_notice(found.version));
  if (!(*updater)->download_and_install(found)) return say(cannot_install_notice(host.site_host()));
  // The new program starts from the UI thread, after what is already queued there. The other
  // checks are stopped and joined first: a download still running removes its temporary file
  // as it ends, which a new program image would never do.
  checks.deliver(stop, [&app, &checks] {
    app.post([&app, &checks] {
      checks.stop_all();
      app.restart();
    });
  });
}

void start_update_check(platform::Application& app, TrayHost& host, UpdateChecks& checks) {
  checks.start([&app, &host, &checks](std::stop_token stop) {
    run_update_check(app, host, checks, std::move(stop));
  });
}

}  // namespace quellora::tray
