#include "tray/update_flow.hpp"

namespace quellora::tray {

UpdateNotice cannot_check_notice(std::string_view product) {
  return {std::string(product),
          "Couldn't check for updates (offline?). Your sadhna works offline all the same."};
}

UpdateNotice up_to_date_notice(std::string_view product, std::string_view current) {
  return {std::string(product) + " is up to date",
          "You have the latest version (" + std::string(current) + "). Velmoa \U0001F64F"};
}

UpdateNotice updating_notice(std::string_view product, std::string_view found) {
  return {"Updating " + std::string(product), "Version " + std::string(found) +
                                                  " is downloading; " + std::string(product) +
                                                  " restarts when it is ready. Velmoa \U0001F64F"};
}

UpdateNotice cannot_install_notice(std::string_view product, std::string_view site_host) {
  return {std::string(product),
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
  const std::string_view product = app.config().identity.product_name;
  auto updater = app.create_updater(stop);
  if (!updater) return say(cannot_check_notice(product));

  const auto answer = (*updater)->check();
  if (!answer) return say(cannot_check_notice(product));
  if (!*answer) return say(up_to_date_notice(product, app.config().identity.version));

  const platform::FoundUpdate& found = **answer;
  say(updating_notice(product, found.version));
  if (!(*updater)->download_and_install(found))
    return say(cannot_install_notice(product, host.site_host()));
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
