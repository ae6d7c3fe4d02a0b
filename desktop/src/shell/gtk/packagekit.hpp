#pragma once
// Hands a verified .deb to the system's package installer (PackageKit on the system bus),
// which asks the user for authorisation, and waits for its verdict.

#include <chrono>
#include <filesystem>

#include "shell/error.hpp"

namespace quellora::shell::gtk {

// Success only when the transaction finished with "success"; a refusal, an error, a missing
// PackageKit or no verdict within `deadline` fails. Blocks; call it from a worker thread.
Result<void> install_with_packagekit(const std::filesystem::path& deb,
                                     std::chrono::seconds deadline);

}  // namespace quellora::shell::gtk
