#include "tray/update_flow.hpp"

#include <memory>

#include "build_config.hpp"
#include "lib/shield.hpp"

namespace quellora::tray {

namespace {

void notify(platform::Application& app, const UpdateNotice& notice) {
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

void run_update_check(platform::Application& app, UpdateChecks& checks, std::stop_token stop) {
  // After quit nothing is said or done: every notice and the restart pass through `checks`.
  const auto say = [&](const UpdateNotice& notice) {
    checks.deliver(stop, [&] { notify(app, notice); });
  };
  auto updater = app.create_updater(stop);
  if (!updater) return say(cannot_check_notice());

  const auto answer = (*updater)->check();
  if (!answer) return say(cannot_check_notice());
  if (!*answer) return say(up_to_date_notice(app.config().identity.version));

  const platform::FoundUpdate& found = **answer;
  say(updating_notice(found.version));
  if (!(*updater)->download_and_install(found))
    return say(cannot_install_notice(app::build::kSiteHost));
  // The new program starts from the UI thread, after what is already queued there. The other
  // checks are stopped and joined first: a download still running removes its temporary file
  // as it ends, which a new program image would never do.
  checks.deliver(stop, [&app] {
    app.post([&app] {
      stop_update_checks(app);
      app.restart();
    });
  });
}

void start_update_check(platform::Application& app) {
  app.state().manage(std::make_shared<UpdateChecks>());  // kept if the first click made it
  const auto checks = app.state().get<UpdateChecks>();
  checks->start([&app, &checks = *checks](std::stop_token stop) {
    run_update_check(app, checks, std::move(stop));
  });
}

void stop_update_checks(platform::Application& app) {
  if (const auto checks = app.state().get<UpdateChecks>()) checks->stop_all();
}

}  // namespace quellora::tray
