#pragma once
// How this copy of the program was installed, and what follows from it: which package the
// release manifest offers it, what a package of that form starts with, and where its download
// waits. Pure, so every target system tests it.

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace quellora::update {

// Read from the system the program was built for, as the update endpoint names it ("linux",
// "windows"), and where the program lives.
enum class InstallForm {
  single_file,  // a user install or a build folder: the file itself is replaced
  deb,          // under /usr (not /usr/local): the system's package installer does the work
  msi,          // Windows, wherever it runs from: Windows Installer replaces the installed copy
};
InstallForm install_form(std::string_view target, const std::filesystem::path& program);

// The forms whose package goes to the system's installer rather than being renamed into place.
bool installs_through_installer(InstallForm form);

// The release manifest's platform key for the form: the target and the processor
// (`update_target.hpp`), "linux-x86_64", with "-deb" for the .deb. A form only ever takes its
// own key, so a .deb never lands where a single file is expected.
std::string manifest_platform(InstallForm form);

// A single-file package is an ELF executable; a .deb is an "ar" archive; an MSI is a compound
// file. A verified package of the wrong kind (a mislabelled manifest) must still never be
// installed.
bool has_package_magic(InstallForm form, std::span<const std::byte> head);

// Where a download of the form waits until it is installed: a single file beside the program
// it replaces (a rename never crosses file systems), a .deb or an MSI in a private folder of
// its own (`package_folder`) under a name the package installer recognises.
struct DownloadPlace {
  std::filesystem::path folder;
  std::string_view suffix;
  bool private_folder = false;
};
DownloadPlace download_place(InstallForm form, const std::filesystem::path& program,
                             const std::filesystem::path& package_folder);

}  // namespace quellora::update
