// The install form read from the program's place, and what it decides: the manifest's package,
// the package's first bytes, and where the download waits.
#include "update/install_form.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quellora::update {
namespace {

std::span<const std::byte> bytes(std::string_view text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

TEST(InstallForm, FormFromLocationAndMagic) {
  EXPECT_EQ(install_form("linux", "/usr/bin/quellora"), InstallForm::deb);
  EXPECT_EQ(install_form("linux", "/usr/lib/quellora/quellora"), InstallForm::deb);
  EXPECT_EQ(install_form("linux", "/usr/local/bin/quellora"), InstallForm::single_file);
  EXPECT_EQ(install_form("linux", "/home/asha/.local/bin/quellora"), InstallForm::single_file);
  EXPECT_EQ(install_form("linux", "/work/build/quellora"), InstallForm::single_file);
  EXPECT_EQ(install_form("linux", "/usrx/quellora"), InstallForm::single_file);
  // On Windows the MSI installs the program, wherever this copy runs from.
  EXPECT_EQ(install_form("windows", "C:/Users/asha/AppData/Local/Programs/Quellora/quellora.exe"),
            InstallForm::msi);
  EXPECT_EQ(install_form("windows", "/usr/bin/quellora"), InstallForm::msi);

  const std::string elf =
      "\x7f"
      "ELF\x02\x01";
  const std::string deb = "!<arch>\ndebian-binary   ";
  EXPECT_TRUE(has_package_magic(InstallForm::single_file, bytes(elf)));
  EXPECT_FALSE(has_package_magic(InstallForm::single_file, bytes(deb)));
  EXPECT_TRUE(has_package_magic(InstallForm::deb, bytes(deb)));
  EXPECT_FALSE(has_package_magic(InstallForm::deb, bytes(elf)));
  EXPECT_FALSE(has_package_magic(InstallForm::deb, bytes("")));

  const std::string msi("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10);
  EXPECT_TRUE(has_package_magic(InstallForm::msi, bytes(msi)));
  EXPECT_FALSE(has_package_magic(InstallForm::msi, bytes(msi.substr(0, 7))));
  EXPECT_FALSE(has_package_magic(InstallForm::msi, bytes(deb)));
  EXPECT_FALSE(has_package_magic(InstallForm::msi, bytes(elf)));
  EXPECT_FALSE(has_package_magic(InstallForm::deb, bytes(msi)));
  EXPECT_FALSE(has_package_magic(InstallForm::single_file, bytes(msi)));
}

TEST(InstallForm, EachFormHasItsPackageAndPlace) {
  // Each form names its own system, whichever system builds this.
  EXPECT_EQ(manifest_platform(InstallForm::single_file), "linux-x86_64");
  EXPECT_EQ(manifest_platform(InstallForm::deb), "linux-x86_64-deb");
  EXPECT_EQ(manifest_platform(InstallForm::msi), "windows-x86_64");

  const auto single =
      download_place(InstallForm::single_file, "/home/asha/.local/bin/quellora", "/cache/updates");
  EXPECT_EQ(single.folder, "/home/asha/.local/bin");
  EXPECT_EQ(single.suffix, "");
  EXPECT_FALSE(single.private_folder);
  const auto deb = download_place(InstallForm::deb, "/usr/bin/quellora", "/cache/updates");
  EXPECT_EQ(deb.folder, "/cache/updates");
  EXPECT_EQ(deb.suffix, ".deb");
  EXPECT_TRUE(deb.private_folder);
  const auto msi =
      download_place(InstallForm::msi, "C:/Programs/Quellora/quellora.exe", "/cache/updates");
  EXPECT_EQ(msi.folder, "/cache/updates");
  EXPECT_EQ(msi.suffix, ".msi");  // msiexec opens any name, but a person sees what it is
  EXPECT_TRUE(msi.private_folder);
  EXPECT_TRUE(installs_through_installer(InstallForm::deb));
  EXPECT_TRUE(installs_through_installer(InstallForm::msi));
  EXPECT_FALSE(installs_through_installer(InstallForm::single_file));
}

}  // namespace
}  // namespace quellora::update
