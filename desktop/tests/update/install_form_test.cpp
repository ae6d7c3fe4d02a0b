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
  EXPECT_EQ(install_form("/usr/bin/quellora"), InstallForm::deb);
  EXPECT_EQ(install_form("/usr/lib/quellora/quellora"), InstallForm::deb);
  EXPECT_EQ(install_form("/usr/local/bin/quellora"), InstallForm::single_file);
  EXPECT_EQ(install_form("/home/asha/.local/bin/quellora"), InstallForm::single_file);
  EXPECT_EQ(install_form("/work/build/quellora"), InstallForm::single_file);
  EXPECT_EQ(install_form("/usrx/quellora"), InstallForm::single_file);

  const std::string elf =
      "\x7f"
      "ELF\x02\x01";
  const std::string deb = "!<arch>\ndebian-binary   ";
  EXPECT_TRUE(has_package_magic(InstallForm::single_file, bytes(elf)));
  EXPECT_FALSE(has_package_magic(InstallForm::single_file, bytes(deb)));
  EXPECT_TRUE(has_package_magic(InstallForm::deb, bytes(deb)));
  EXPECT_FALSE(has_package_magic(InstallForm::deb, bytes(elf)));
  EXPECT_FALSE(has_package_magic(InstallForm::deb, bytes("")));
}

TEST(InstallForm, EachFormHasItsPackageAndPlace) {
#ifdef _WIN32
  EXPECT_EQ(manifest_platform(InstallForm::single_file), "windows-x86_64");
#else
  EXPECT_EQ(manifest_platform(InstallForm::single_file), "linux-x86_64");
  EXPECT_EQ(manifest_platform(InstallForm::deb), "linux-x86_64-deb");
#endif

  const auto single =
      download_place(InstallForm::single_file, "/home/asha/.local/bin/quellora", "/cache/updates");
  EXPECT_EQ(single.folder, "/home/asha/.local/bin");
  EXPECT_EQ(single.suffix, "");
  EXPECT_FALSE(single.private_folder);
  const auto deb = download_place(InstallForm::deb, "/usr/bin/quellora", "/cache/updates");
  EXPECT_EQ(deb.folder, "/cache/updates");
  EXPECT_EQ(deb.suffix, ".deb");
  EXPECT_TRUE(deb.private_folder);
}

}  // namespace
}  // namespace quellora::update
