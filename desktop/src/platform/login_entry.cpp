#include "platform/login_entry.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/os/user_folders.hpp"

namespace quellora::platform {
namespace {

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::string run_value_name(const Identity& identity) { return identity.identifier; }

std::filesystem::path autostart_entry(const std::filesystem::path& config_root,
                                      const Identity& identity) {
  return config_root / "autostart" / os::path_from_utf8(identity.identifier + ".desktop");
}

bool hidden_entry(std::string_view text) {
  bool in_main_group = false;
  bool hidden = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    const auto equals = line.find('=');
    // Only the plain key: Hidden[fr] is another key.
    if (in_main_group && equals != std::string_view::npos &&
        trimmed(line.substr(0, equals)) == "Hidden")
      hidden = trimmed(line.substr(equals + 1)) == "true";
  }
  return hidden;
}

Result<bool> autostart_enabled(const std::filesystem::path& config_root, const Identity& identity) {
  const std::filesystem::path entry = autostart_entry(config_root, identity);
  std::error_code error;
  // Followed when it is a link: a link into the installed menu entries is a common way to
  // make one.
  const bool exists = std::filesystem::exists(entry, error);
  if (error) return fail("cannot read the login entry: " + error.message());
  if (!exists) return false;
  std::ifstream file(entry, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (!file && !file.eof()) return fail("cannot read the login entry " + os::utf8_of(entry));
  return !hidden_entry(text);
}

}  // namespace quellora::platform
