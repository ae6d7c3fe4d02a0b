#include "update/install_form.hpp"

#include <string>

#include "update/update_target.hpp"

namespace quellora::update {

InstallForm install_form(const std::filesystem::path& program) {
  const auto text = program.lexically_normal().generic_string();
  return text.starts_with("/usr/") && !text.starts_with("/usr/local/") ? InstallForm::deb
                                                                       : InstallForm::single_file;
}

std::string manifest_platform(InstallForm form) {
  std::string key = std::string(kTarget) + "-" + std::string(kArch);
  if (form == InstallForm::deb) key += "-deb";
  return key;
}

bool has_package_magic(InstallForm form, std::span<const std::byte> head) {
  const std::string_view bytes(reinterpret_cast<const char*>(head.data()), head.size());
  return form == InstallForm::deb ? bytes.starts_with("!<arch>\ndebian-binary")
                                  : bytes.starts_with(
                                        "\x7f"
                                        "ELF");
}

DownloadPlace download_place(InstallForm form, const std::filesystem::path& program,
                             const std::filesystem::path& deb_folder) {
  if (form == InstallForm::deb) return {deb_folder, ".deb", true};
  return {program.parent_path(), "", false};
}

}  // namespace quellora::update
