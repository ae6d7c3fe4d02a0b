#pragma once
// What the updater needs of the system's package installer, for the .deb form: a verified
// package file handed over, and the installer's verdict. (The single file is replaced by the
// updater itself, `TempPackage::replace`.)

#include <chrono>
#include <filesystem>
#include <functional>
#include <stop_token>

#include "base/error.hpp"

namespace quellora::update {

class PackageInstaller {
 public:
  virtual ~PackageInstaller() = default;
  // Installs the package file at `package`, which has passed every rule and is handed over:
  // the installer reads it by its path. Success only when the installer says so. While it
  // waits (for the user's authorisation, say), it asks `untouched` now and then and gives up
  // as soon as the file has been touched. (The flow checks the file right before the hand-over
  // and after the verdict, so no installer repeats that.) No verdict within `deadline` fails;
  // `stop` ends the wait. Blocks; called from the check's worker thread.
  virtual base::Result<void> install(const std::filesystem::path& package,
                                     const std::function<bool()>& untouched,
                                     std::chrono::seconds deadline, std::stop_token stop) = 0;
};

}  // namespace quellora::update
