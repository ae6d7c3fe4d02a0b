#include "platform/app_folders.hpp"

#include "platform/os/user_folders.hpp"

namespace quellora::platform {
namespace {

// One folder below the root: a name with a separator or a dot name would lead elsewhere.
bool names_one_folder(const std::string& identifier) {
  return !identifier.empty() && identifier != "." && identifier != ".." &&
         identifier.find_first_of("/\\") == std::string::npos;
}

Result<std::filesystem::path> below(const Result<std::filesystem::path>& root,
                                    const Identity& identity) {
  if (!root || !names_one_folder(identity.identifier)) return fail("no app data folder");
  return *root / os::path_from_utf8(identity.identifier);
}

}  // namespace

Result<std::filesystem::path> app_data_folder(const Identity& identity) {
  return below(os::user_data_root(), identity);
}

Result<std::filesystem::path> app_cache_folder(const Identity& identity) {
  return below(os::user_cache_root(), identity);
}

}  // namespace quellora::platform
