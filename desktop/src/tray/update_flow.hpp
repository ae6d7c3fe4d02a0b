#pragma once
// "Check for Updates...": one check per click, on a worker thread of its own. It asks the
// site, tells the user what it found through the shield-gated update notice, and when a
// newer signed package exists downloads, verifies and installs it, then restarts.

#include <stop_token>
#include <string>
#include <string_view>

#include "platform/application.hpp"
#include "tray/tray_host.hpp"
#include "tray/update_checks.hpp"

namespace quellora::tray {

struct UpdateNotice {
  std::string title;
  std::string body;
};

// Each names the product (`product`, the identity's name).
// A: the updater cannot be set up, or the check fails.
UpdateNotice cannot_check_notice(std::string_view product);
// B: no newer version than `current`.
UpdateNotice up_to_date_notice(std::string_view product, std::string_view current);
// C: version `found` is being downloaded.
UpdateNotice updating_notice(std::string_view product, std::string_view found);
// D: the download, verification or installation failed; names `site_host` + "/apps".
UpdateNotice cannot_install_notice(std::string_view product, std::string_view site_host);

// The whole flow on the calling thread; ends with a notice, or restarts the application
// (through its UI thread) after a successful install. Once `stop` is requested the updater
// gives up and the flow ends without a word; its notices and restart go through `checks`.
void run_update_check(platform::Application& app, TrayHost& host, UpdateChecks& checks,
                      std::stop_token stop);

// Called by the menu dispatch on the UI thread: starts run_update_check on a new thread owned
// by `checks` and returns at once. Each click is an independent check.
void start_update_check(platform::Application& app, TrayHost& host, UpdateChecks& checks);

}  // namespace quellora::tray
