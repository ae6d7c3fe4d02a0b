// The download file: removed unless moved into place, the one-step replacement, the private
// folder, every way another process of the user can swap or change it, and leftovers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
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

std::string contents(const fs::path& path) {
  std::stringstream content;
  content << std::ifstream(path).rdbuf();
  return content.str();
}

TEST_F(PackageFile, AFolderForTheInstallerIsPrivate) {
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
TEST_F(PackageFile, AnyoneElseTouchingThePackageIsSeen) {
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

TEST_F(PackageFile, LeftoversOfKilledRunsGoLiveDownloadsStay) {
  const auto make = [&](const char* name) {
    std::ofstream(dir_ / name) << "partial";
    return dir_ / name;
  };
  const auto killed = make(".quellora-update-Ab12Cd");
  const auto killed_deb = make(".quellora-update-Ef34Gh.deb");
  const auto unrelated = make("quellora");
  // A live download of another process: it holds its lock.
  const auto other_live = make(".quellora-update-Ij56Kl");
  const int held = ::open(other_live.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  auto ours = TempPackage::create(dir_, "quellora");
  ASSERT_TRUE(ours);
  ASSERT_TRUE(
      ours->write(bytes("\x7f"
                        "ELF")));

  TempPackage::remove_leftovers(dir_, "quellora");
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_FALSE(fs::exists(killed_deb));
  EXPECT_TRUE(fs::exists(unrelated));
  EXPECT_TRUE(fs::exists(other_live));
  EXPECT_TRUE(fs::exists(ours->path()));
  ASSERT_TRUE(ours->finish());
  EXPECT_TRUE(ours->intact()) << "our own live download is not even opened";
  ::close(held);
  TempPackage::remove_leftovers(dir_ / "missing", "quellora");  // no folder: nothing to do
}

}  // namespace
}  // namespace quellora::update
