// The download file: removed unless moved into place, and the one-step replacement.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/update/package_file.hpp"

namespace quellora::update {
namespace {

namespace fs = std::filesystem;

std::span<const std::byte> bytes(std::string_view s) {
  return std::as_bytes(std::span(s.data(), s.size()));
}

class PackageFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("package-file-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }
  fs::path dir_;
};

TEST_F(PackageFile, AbandonedDownloadLeavesNothingBehind) {
  {
    auto file = TempPackage::create(dir_, "quellora");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write(bytes("partial")));
    EXPECT_EQ(file->path().parent_path(), dir_);
    EXPECT_EQ(entries(), 1u);
  }
  EXPECT_EQ(entries(), 0u);
  EXPECT_FALSE(TempPackage::create(dir_ / "missing", "quellora"));
  const auto deb = TempPackage::create(dir_, "quellora", ".deb");
  ASSERT_TRUE(deb);
  EXPECT_EQ(deb->path().extension(), ".deb");
}

TEST_F(PackageFile, ReplaceSwapsTheProgramInOneStep) {
  const auto program = dir_ / "quellora";
  std::ofstream(program) << "old";
  fs::permissions(program, fs::perms(0750));
  {
    auto file = TempPackage::create(dir_, "quellora");
    ASSERT_TRUE(file);
    ASSERT_TRUE(
        file->write(bytes("\x7f"
                          "ELF new")));
    ASSERT_TRUE(file->replace(program));
  }
  std::stringstream content;
  content << std::ifstream(program).rdbuf();
  EXPECT_EQ(content.str(),
            "\x7f"
            "ELF new");
  struct stat st {};
  ASSERT_EQ(::stat(program.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);  // the installed file's mode, executable for all
  EXPECT_EQ(entries(), 1u);
}

TEST(PackageForm, FormFromLocationAndMagic) {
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

}  // namespace
}  // namespace quellora::update
