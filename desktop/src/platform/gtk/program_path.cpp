#include "platform/gtk/program_path.hpp"

namespace quellora::platform::gtk {

const std::filesystem::path& program_path() {
  static const std::filesystem::path path = [] {
    std::error_code error;
    auto resolved = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : resolved;
  }();
  return path;
}

}  // namespace quellora::platform::gtk
