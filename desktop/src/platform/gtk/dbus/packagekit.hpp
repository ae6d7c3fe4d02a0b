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

// Success only when the transaction finished with "success" and the package was untouched
// throughout. PackageKit reads the file by its path, after the user's authorisation, so the
// file is checked right before the hand-over, all through the wait and after the verdict:
// touched before, it is never handed over; touched during the wait, the transaction is
// cancelled. A refusal, an error, a missing PackageKit or no verdict within `deadline` fails
// too; past the deadline the transaction is cancelled, but one already installing may still
// finish. Cancelling `cancellable` (quit) stops the wait and leaves the transaction to
// PackageKit. Blocks; call it from a worker thread.
Result<void> install_with_packagekit(update::TempPackage& package, std::chrono::seconds deadline,
                                     GCancellable* cancellable = nullptr);

// The updater's installer for the .deb form: `install_with_packagekit`, its wait ended by the
// check's stop.
std::unique_ptr<update::PackageInstaller> packagekit_installer();

}  // namespace quellora::platform::gtk
