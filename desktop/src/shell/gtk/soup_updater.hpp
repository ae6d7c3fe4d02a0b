#pragma once
// The updater on libsoup 3 and libsodium: the check and the download run with the blocking
// API on the calling worker thread, inside a private main context, so no HTTP work ever
// touches the UI thread's loop. Verification streams the package's prehash while it is
// written to disk; installation follows the form the program runs as.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <stop_token>
#include <string>

#include "shell/app_config.hpp"
#include "shell/update/minisign.hpp"
#include "shell/updater.hpp"

namespace quellora::shell::gtk {

struct UpdaterLimits {
  // Covers connecting, waiting for the answer and every read: a stalled download fails after
  // this long without a byte.
  std::chrono::seconds io_timeout{30};
  // Well above any package we ship (tens of MB) and small enough to keep a full disk away.
  std::size_t max_package_bytes = std::size_t{256} << 20;
  std::size_t max_manifest_bytes = std::size_t{1} << 20;
  // The user may take a while over the authorisation dialog.
  std::chrono::seconds install_deadline{15 * 60};
};

struct UpdaterSettings {
  std::string endpoint;  // filled in
  update::PublicKey key;
  std::string current_version;
  std::filesystem::path program;     // the running program's file
  std::filesystem::path deb_folder;  // where a .deb waits for the package installer
  UpdaterLimits limits;
};

// Reads the updater configuration; fails when there is no endpoint or no usable key.
Result<UpdaterSettings> updater_settings(const AppConfig& config,
                                         const std::filesystem::path& program);

// Gives up when `stop` is requested: the request under way is cancelled.
class SoupUpdater : public Updater {
 public:
  SoupUpdater(UpdaterSettings settings, std::stop_token stop)
      : settings_(std::move(settings)), stop_(std::move(stop)) {}
  Result<std::optional<FoundUpdate>> check() override;
  Result<void> download_and_install(const FoundUpdate& update) override;

 private:
  UpdaterSettings settings_;
  std::stop_token stop_;
};

}  // namespace quellora::shell::gtk
