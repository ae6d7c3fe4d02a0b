#pragma once
// What the updater needs of the system's package installer, for the .deb and MSI forms: a
// verified package file handed over, and the installer's verdict (on Windows the installer
// takes over and this process ends inside `install`). (The single file is replaced by the
// updater itself, `TempPackage::replace`.)

#include <chrono>
#include <stop_token>

#include "base/error.hpp"
#include "update/package_file.hpp"

namespace quellora::update {

class PackageInstaller {
 public:
  virtual ~PackageInstaller() = default;
  // Installs `package`, which has passed every rule and is handed over (the installer may read
  // it by its path). Success only when the installer says so. An installer that waits (for the
  // user's authorisation, say) asks `package.intact()` now and then and gives up as soon as the
  // file has been touched; the checks right before the hand-over and after the verdict are the
  // flow's, so no installer repeats them. No verdict within `deadline` fails; `stop` ends the
  // wait. Blocks; called from the check's worker thread.
  virtual base::Result<void> install(TempPackage& package, std::chrono::seconds deadline,
                                     std::stop_token stop) = 0;
};

}  // namespace quellora::update
