#pragma once
// Hands a verified .deb to the system's package installer (PackageKit on the system bus),
// which asks the user for authorisation, and waits for its verdict.

#include <gio/gio.h>

#include <chrono>
#include <memory>

#include "base/error.hpp"
#include "update/package_file.hpp"
#include "update/package_installer.hpp"

namespace quellora::platform::gtk {

// Success only when the transaction finished with "success". PackageKit reads the handed-over
// file by its path, after the user's authorisation: the file is looked at all through the
// wait, and once it was touched the transaction is cancelled (the checks before the hand-over
// and after the verdict are the updater flow's). A refusal, an error, a missing PackageKit or no
// verdict within `deadline` fails too; past the deadline the transaction is cancelled, but one
// already installing may still finish. Cancelling `cancellable` (quit) stops the wait and leaves
// the transaction to PackageKit. Blocks; call it from a worker thread.
Result<void> install_with_packagekit(update::TempPackage& package, std::chrono::seconds deadline,
                                     GCancellable* cancellable = nullptr);

// The updater's installer for the .deb form: `install_with_packagekit`, its wait ended by the
// check's stop.
std::unique_ptr<update::PackageInstaller> packagekit_installer();

}  // namespace quellora::platform::gtk
