#pragma once
// The updater platform service: asks the site for a newer signed package, then downloads,
// verifies and installs it. Its calls block, so only a worker thread makes them.

#include <memory>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "update/release_manifest.hpp"

namespace quellora::platform {

// The release a check found: the manifest's, as the updater reads it.
using FoundUpdate = update::Release;

class Updater {
 public:
  virtual ~Updater() = default;
  // No update (nothing), an update, or a failure (network, site, unreadable answer).
  virtual Result<std::optional<FoundUpdate>> check() = 0;
  // Downloads, verifies and installs; the installed program is unchanged on failure.
  virtual Result<void> download_and_install(const FoundUpdate& update) = 0;
};

using UpdaterPtr = std::unique_ptr<Updater>;

}  // namespace quellora::platform
