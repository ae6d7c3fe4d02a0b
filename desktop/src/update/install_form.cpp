#include "update/install_form.hpp"

#include <string>

#include "update/update_target.hpp"

namespace quellora::update {

namespace {

// The signature every compound file (and so every Windows Installer package) starts with.
constexpr std::string_view kCompoundFileMagic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

}  // namespace

InstallForm install_form(std::string_view target, const std::filesystem::path& program) {
  if (target == "windows") return InstallForm::msi;
  const auto text = program.lexically_normal().generic_string();
  return text.starts_with("/usr/") && !text.starts_with("/usr/local/") ? InstallForm::deb
                                                                       : InstallForm::single_file;
}

bool installs_through_installer(InstallForm form) { return form != InstallForm::single_file; }

// Each form belongs to one system: the single file and the .deb to Linux, the MSI to Windows.
std::string manifest_platform(InstallForm form) {
  const std::string arch(kArch);
  switch (form) {
    case InstallForm::deb:
      return "linux-" + arch + "-deb";
    case InstallForm::msi:
      return "windows-" + arch;
    case InstallForm::single_file:
      break;
  }
  return "linux-" + arch;
}

bool has_package_magic(InstallForm form, std::span<const std::byte> head) {
  const std::string_view bytes(reinterpret_cast<const char*>(head.data()), head.size());
  switch (form) {
    case InstallForm::deb:
      return bytes.starts_with("!<arch>\ndebian-binary");
    case InstallForm::msi:
      return bytes.starts_with(kCompoundFileMagic);
    case InstallForm::single_file:
      break;
  }
  return bytes.starts_with(
      "\x7f"
      "ELF");
}

DownloadPlace download_place(InstallForm form, const std::filesystem::path& program,
                             const std::filesystem::path& package_folder) {
  switch (form) {
    case InstallForm::deb:
      return {package_folder, ".deb", true};
    case InstallForm::msi:
      return {package_folder, ".msi", true};
    case InstallForm::single_file:
      break;
  }
  return {program.parent_path(), "", false};
}

}  // namespace quellora::update
