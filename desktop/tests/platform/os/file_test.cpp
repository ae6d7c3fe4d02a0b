// The file services: new files that never go through a link, whole reads with a limit, the
// renames, the lock between handles, and names outside ASCII.

#include "platform/os/file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/os/user_folders.hpp"
#include "support/temporary_folder.hpp"

namespace quellora::testing {
namespace {

namespace fs = std::filesystem;
namespace os = platform::os;
using namespace std::chrono_literals;

void write(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}
std::string read(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Windows lets only administrators (or developer mode) make links, so these cases are Linux's.
constexpr bool kLinks =
#ifdef _WIN32
    false;
#else
    true;
#endif

TEST(OsFile, CreateNewNeverTakesAnExistingName) {
  TemporaryFolder folder;
  const fs::path free = folder.root / "new", file = folder.root / "file",
                 sub = folder.root / "folder", link = folder.root / "link",
                 target = folder.root / "target";
  write(file, "kept");
  fs::create_directory(sub);
  if (kLinks) fs::create_symlink(target, link);  // dangling: O_CREAT alone would follow it

  auto made = os::create_new(free);
  ASSERT_TRUE(made) << made.error().message;
  ASSERT_TRUE(*made);
  ASSERT_TRUE(os::write_all(**made, std::string_view("one\r\ntwo\n")));  // binary: no translation
  ASSERT_TRUE(os::flush(**made));
  ASSERT_TRUE((*made)->close());
  EXPECT_EQ(read(free), "one\r\ntwo\n");

  for (const fs::path& taken : {file, sub, link}) {
    if (taken == link && !kLinks) continue;
    SCOPED_TRACE(taken.filename().string());
    const auto refused = os::create_new(taken);
    ASSERT_TRUE(refused) << refused.error().message;
    EXPECT_FALSE(*refused);
  }
  EXPECT_EQ(read(file), "kept");
  EXPECT_FALSE(fs::exists(target));
}

TEST(OsFile, ReadRegularFileTellsWhatStandsThere) {
  TemporaryFolder folder;
  using Outcome = os::FileRead::Outcome;
  write(folder.root / "file", std::string(1000, 'x'));
  fs::create_directory(folder.root / "folder");
  if (kLinks) fs::create_symlink(folder.root / "file", folder.root / "link");
  struct Case {
    const char* name;
    std::uintmax_t limit;
    Outcome outcome;
  };
  const Case cases[] = {
      {"file", 1000, Outcome::read},       {"file", 999, Outcome::too_large},
      {"folder", 1000, Outcome::foreign},  {"link", 1000, Outcome::foreign},
      {"nothing", 1000, Outcome::missing},
  };
  for (const Case& c : cases) {
    if (std::string_view(c.name) == "link" && !kLinks) continue;
    SCOPED_TRACE(c.name);
    const os::FileRead got = os::read_regular_file(folder.root / c.name, c.limit);
    EXPECT_EQ(got.outcome, c.outcome) << got.error.message;
    EXPECT_EQ(got.bytes.size(), c.outcome == Outcome::read ? 1000u : 0u);
  }
  EXPECT_EQ(os::read_regular_file(folder.root / "nothing" / "below", 10).outcome, Outcome::missing);
}

TEST(OsFile, PathKindDoesNotFollowALink) {
  TemporaryFolder folder;
  using Kind = os::PathKind::Kind;
  write(folder.root / "file", "12345");
  if (kLinks) fs::create_symlink(folder.root, folder.root / "link");
  EXPECT_EQ(os::path_kind(folder.root / "file")->kind, Kind::file);
  EXPECT_EQ(os::path_kind(folder.root / "file")->size, 5u);
  EXPECT_EQ(os::path_kind(folder.root)->kind, Kind::folder);
  EXPECT_EQ(os::path_kind(folder.root / "nothing")->kind, Kind::missing);
  if (kLinks) {
    EXPECT_EQ(os::path_kind(folder.root / "link")->kind, Kind::other);
  }
}

TEST(OsFile, RenamesReplaceOrRefuseWhole) {
  TemporaryFolder folder;
  const fs::path a = folder.root / "a", b = folder.root / "b", c = folder.root / "c";
  write(a, "new");
  write(b, "old");
  EXPECT_EQ(os::rename_without_replacing(a, b), false);
  EXPECT_EQ(read(a), "new");
  EXPECT_EQ(read(b), "old");

  ASSERT_TRUE(os::replace_durably(a, b));
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(read(b), "new");

  EXPECT_EQ(os::rename_without_replacing(b, c), true);
  EXPECT_FALSE(fs::exists(b));
  EXPECT_EQ(read(c), "new");

  EXPECT_FALSE(os::replace_durably(folder.root / "nothing", c));
  EXPECT_EQ(read(c), "new");
  ASSERT_TRUE(os::remove_file(c));
  EXPECT_TRUE(os::remove_file(c));             // already gone
  EXPECT_FALSE(os::remove_file(folder.root));  // never a folder
}

TEST(OsFile, LockIsRefusedWhileASecondHandleHoldsIt) {
  TemporaryFolder folder;
  const fs::path path = folder.root / "lock";
  auto first = os::lock_exclusive(path, 0ms);
  ASSERT_TRUE(first && *first);
  const auto second = os::lock_exclusive(path, 20ms);
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_FALSE(*second);  // gave up after the patience
  {
    auto opened = os::create_new(folder.root / "other");
    ASSERT_TRUE(opened && *opened);
    EXPECT_EQ(os::try_lock(**opened), true);  // another file is free
  }
  ASSERT_TRUE((*first)->close());
  const auto third = os::lock_exclusive(path, 0ms);
  ASSERT_TRUE(third);
  EXPECT_TRUE(*third);
}

TEST(OsFile, ReadAtReadsFromAnOffsetToTheEnd) {
  TemporaryFolder folder;
  write(folder.root / "file", "0123456789");
  const auto file = os::open_sequential(folder.root / "file");
  ASSERT_TRUE(file);
  std::array<std::byte, 4> block{};
  EXPECT_EQ(os::read_at(*file, 8, block), 2u);
  EXPECT_EQ(char(block[1]), '9');
  EXPECT_EQ(os::read_at(*file, 10, block), 0u);
  EXPECT_FALSE(os::open_sequential(folder.root / "nothing"));
}

TEST(OsFile, NamesOutsideAsciiRoundTrip) {
  TemporaryFolder folder;
  const std::string name = "Zoë 瞑想 🙏";
  const fs::path path = folder.root / os::path_from_utf8(name);
  auto made = os::create_new(path);
  ASSERT_TRUE(made && *made);
  ASSERT_TRUE(os::write_all(**made, std::string_view(name)));
  ASSERT_TRUE((*made)->close());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.root))
    names.push_back(os::utf8_of(entry.path().filename()));
  EXPECT_EQ(names, std::vector<std::string>{name});
  const os::FileRead got = os::read_regular_file(path, 100);
  EXPECT_EQ(got.bytes, name);
  EXPECT_EQ(os::utf8_of(os::path_from_utf8(name)), name);
}

}  // namespace
}  // namespace quellora::testing
