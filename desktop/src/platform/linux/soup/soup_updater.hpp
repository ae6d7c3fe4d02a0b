#pragma once
// The updater on libsoup 3 and libsodium: the check and the download run with the blocking
// API on the calling worker thread, inside a private main context, so no HTTP work ever
// touches the UI thread's loop. The package streams to a private file, is verified from that
// file's own descriptor once complete, and is installed as the form the program runs as only
// while nobody else has touched it.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <stop_token>
#include <string>

#include "platform/app_config.hpp"
#include "platform/updater.hpp"
#include "update/minisign.hpp"
#include "update/package_file.hpp"
#include "update/transfer_deadline.hpp"
#include "update/update_rules.hpp"

namespace quellora::platform::gtk {

struct UpdaterLimits {
  // Covers connecting, waiting for the answer and every read: a stalled download fails after
  // this long without a byte.
  std::chrono::seconds io_timeout{30};
  // The whole of each request: the manifest's within the grace, the package's within the grace
  // plus its length at the floor rate. A server that trickles a byte now and then cannot keep
  // a check (and a download's temporary file) alive for ever.
  update::TransferPace pace;
  // Well above any package we ship (tens of MB) and small enough to keep a full disk away.
  std::size_t max_package_bytes = std::size_t{256} << 20;
  std::size_t max_manifest_bytes = std::size_t{1} << 20;
  // The user may take a while over the authorisation dialog. Past it the check asks PackageKit
  // to cancel and says "couldn't install"; a transaction already installing cannot be stopped
  // and may still finish, and then the new version starts at the next launch.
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

// The transfer and the installers; every decision about what to trust and install is asked of
// `update::UpdateRules`. Gives up when `stop` is requested: the request under way is cancelled.
class SoupUpdater : public Updater {
 public:
  SoupUpdater(UpdaterSettings settings, std::stop_token stop);
  Result<std::optional<FoundUpdate>> check() override;
  Result<void> download_and_install(const FoundUpdate& update) override;

 private:
  // Streams the package into a private temporary file, within its deadline.
  Result<update::TempPackage> download(const std::string& url);

  UpdaterSettings settings_;
  update::UpdateRules rules_;
  update::DownloadPlace place_;
  std::stop_token stop_;
};

}  // namespace quellora::platform::gtk
