#pragma once
// Hands a verified .deb to the system's package installer (PackageKit on the system bus),
// which asks the user for authorisation, and waits for its verdict.

#include <gio/gio.h>

#include <chrono>
#include <filesystem>

#include "shell/error.hpp"

namespace quellora::shell::gtk {

// Success only when the transaction finished with "success"; a refusal, an error, a missing
// PackageKit or no verdict within `deadline` fails, and so does cancelling `cancellable`
// (which stops the wait; the transaction is left to PackageKit). Blocks; call it from a
// worker thread.
Result<void> install_with_packagekit(const std::filesystem::path& deb,
                                     std::chrono::seconds deadline,
                                     GCancellable* cancellable = nullptr);

}  // namespace quellora::shell::gtk
