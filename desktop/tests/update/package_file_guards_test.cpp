// What guards the download file on Linux: the private folder (its mode, a link in its place,
// another user's folder), and every way another process of the user can swap or change the
// file. On Windows nobody else may touch the file while it is open at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "update/package_file.hpp"

namespace quellora::update {
namespace {

namespace fs = std::filesystem;

std::span<const std::byte> bytes(std::string_view s) {
  return std::as_bytes(std::span(s.data(), s.size()));
}

class PackageFileGuards : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("package-file-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

std::string contents(const fs::path& path) {
  std::stringstream content;
  content << std::ifstream(path).rdbuf();
  return content.str();
}

TEST_F(PackageFileGuards, AFolderForTheInstallerIsPrivate) {
  const auto folder = dir_ / "cache" / "updates";
  ASSERT_TRUE(TempPackage::create(folder, "quellora", ".deb", true));
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  fs::permissions(folder, fs::perms(0755));  // an older folder with the usual mode is narrowed
  ASSERT_TRUE(TempPackage::create(folder, "quellora", ".deb", true));
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  fs::rename(folder, dir_ / "elsewhere");  // a link in its place is not followed
  fs::create_directory_symlink(dir_ / "elsewhere", folder);
  EXPECT_FALSE(TempPackage::create(folder, "quellora", ".deb", true));
  fs::remove(folder);
  if (::geteuid() == 0) {  // a folder of another user is refused
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), 4242, 4242), 0);
    EXPECT_FALSE(TempPackage::create(folder, "quellora", ".deb", true));
  }
}

// Every way another process of the same user can change what the installer would read, at
// each moment from the download on: it is seen, before the hand-over and after it.
TEST_F(PackageFileGuards, AnyoneElseTouchingThePackageIsSeen) {
  enum class Moment { downloading, verified, handed_over };
  struct Row {
    const char* name;
    Moment moment;
    std::function<void(const fs::path& file)> touch;
    bool intact;
  };
  const auto foreign = [&](std::string_view text) {
    const auto other = dir_ / "other.deb";
    std::ofstream(other) << text;
    return other;
  };
  const std::vector<Row> rows = {
      {"nobody", Moment::handed_over, [](const fs::path&) {}, true},
      {"the installer reads it", Moment::handed_over,
       [](const fs::path& f) { EXPECT_FALSE(contents(f).empty()); }, true},
      {"opened while downloading", Moment::downloading,
       [](const fs::path& f) { ::close(::open(f.c_str(), O_RDWR)); }, false},
      {"read before the hand-over", Moment::verified,
       [](const fs::path& f) { EXPECT_FALSE(contents(f).empty()); }, false},
      {"renamed over", Moment::verified,
       [&](const fs::path& f) { fs::rename(foreign("!<arch>\ndebian-binary evil"), f); }, false},
      {"renamed over during the install", Moment::handed_over,
       [&](const fs::path& f) { fs::rename(foreign("!<arch>\ndebian-binary evil"), f); }, false},
      {"made writable and rewritten", Moment::handed_over,
       [](const fs::path& f) {
         fs::permissions(f, fs::perms(0600));
         std::ofstream(f, std::ios::in | std::ios::out) << "X";
       },
       false},
      {"linked elsewhere and unlinked again", Moment::verified,
       [&](const fs::path& f) {
         fs::create_hard_link(f, dir_ / "copy");
         fs::remove(dir_ / "copy");
       },
       false},
      {"renamed away and back", Moment::handed_over,
       [&](const fs::path& f) {
         fs::rename(f, dir_ / "aside");
         fs::rename(dir_ / "aside", f);
       },
       false},
      {"a folder above swapped", Moment::handed_over,
       [&](const fs::path& f) {
         const auto above = f.parent_path().parent_path();
         fs::rename(above, dir_ / "above-aside");
         fs::create_directories(f.parent_path());
         fs::rename(foreign("!<arch>\ndebian-binary evil"), f);
       },
       false},
  };
  for (const auto& row : rows) {
    const auto folder = dir_ / "above" / "updates";
    auto file = TempPackage::create(folder, "quellora", ".deb", true);
    ASSERT_TRUE(file) << row.name;
    ASSERT_TRUE(file->write(bytes("!<arch>\ndebian-binary   good")));
    if (row.moment == Moment::downloading) row.touch(file->path());
    ASSERT_TRUE(file->finish());
    std::string read;
    ASSERT_TRUE(file->read_back([&](std::span<const std::byte> b) {
      read.append(reinterpret_cast<const char*>(b.data()), b.size());
    }));
    EXPECT_EQ(read, "!<arch>\ndebian-binary   good");
    if (row.moment == Moment::verified) row.touch(file->path());
    if (row.moment == Moment::handed_over) {
      EXPECT_TRUE(file->intact()) << row.name;
      file->handed_over();
      row.touch(file->path());
    }
    EXPECT_EQ(file->intact(), row.intact) << row.name;
    EXPECT_FALSE(file->intact() && !row.intact) << row.name << ": and for good";
    fs::remove_all(dir_ / "above");
    fs::remove_all(dir_ / "above-aside");
  }
}

}  // namespace
}  // namespace quellora::update
