// The offline queue's file on disk, over the fake application alone (no fake host, so the same
// program runs on Windows under Wine): the whole-file replace, the lock another copy of the
// program holds, whatever may stand at the queue's name, and data folders named outside ASCII.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "lib/offline_queue.hpp"
#include "lib/queue_file.hpp"
#include "platform/fake/fake_application.hpp"
#include "platform/os/file.hpp"
#include "platform/os/user_folders.hpp"
#include "support/temporary_folder.hpp"

namespace quellora::testing {
namespace {

namespace fs = std::filesystem;
using base::Json;
using namespace std::chrono_literals;

std::string uuid(int i) {
  std::string digits = std::to_string(i);
  return "00000000-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits;
}

Json records_from(int first, int count) {
  Json list = Json::array();
  for (int i = first; i < first + count; ++i)
    list.push_back({{"client_session_uuid", uuid(i)}, {"user_id", 7}});
  return list;
}

void write(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read(const fs::path& path) { return *app::read_whole_file(path); }

// One running copy of the program: its data folder (`folder_name` below a scratch folder),
// its application and its queue.
struct QueueStore {
  explicit QueueStore(std::string_view folder_name = "data")
      : data(scratch.root / platform::os::path_from_utf8(folder_name)),
        app(platform::AppDefinition{}, std::make_shared<platform::fake::CallLog>(), data) {}

  base::Result<std::size_t> stash(const Json& records) {
    return app::stash_records(app, queue, records.get<Json::array_t>());
  }
  Json take() { return *app::take_records(app, queue); }
  void load() { app::load_queue(app, queue); }
  fs::path file() const { return data / app::kQueueFileName; }
  std::vector<fs::path> damaged_copies() const {
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(data))
      if (entry.path().filename().string().starts_with(app::kDamagedQueuePrefix))
        copies.push_back(entry.path());
    std::ranges::sort(copies);
    return copies;
  }

  TemporaryFolder scratch;
  fs::path data;
  platform::fake::FakeApplication app;
  app::OfflineQueue queue;
};

TEST(QueueFile, EveryWriteReplacesTheWholeFileInOneStep) {
  for (const char* name : {"data", "Zoë 瞑想 🙏"}) {
    SCOPED_TRACE(name);
    QueueStore store(name);
    ASSERT_TRUE(store.stash(records_from(0, 2)));
    EXPECT_EQ(read(store.file()), records_from(0, 2).dump());
    ASSERT_TRUE(store.stash(records_from(2, 1)));
    EXPECT_EQ(read(store.file()), records_from(0, 3).dump());
    // Only the queue and its lock remain: the temporary twin was renamed over the file.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(store.data))
      names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{app::kQueueFileName, app::kQueueLockFileName}));

    // Another copy of the program loads what was written.
    platform::fake::FakeApplication reader(platform::AppDefinition{},
                                           std::make_shared<platform::fake::CallLog>(), store.data);
    app::OfflineQueue loaded;
    app::load_queue(reader, loaded);
    EXPECT_EQ(*app::take_records(reader, loaded), records_from(0, 3));
  }
}

TEST(QueueFile, LockHeldElsewhereRefusesAtOnceAndMovesNothing) {
  QueueStore store;
  ASSERT_TRUE(store.stash(records_from(0, 1)));
  // Another copy of the program stuck while it holds the lock.
  auto other = platform::os::lock_exclusive(store.data / app::kQueueLockFileName, 0ms);
  ASSERT_TRUE(other && *other);
  const auto held = store.stash(records_from(1, 1));
  ASSERT_FALSE(held);
  EXPECT_EQ(held.error().message, app::kQueueBusy);
  EXPECT_FALSE(app::ack_records(store.app, store.queue, {uuid(0)}));
  EXPECT_EQ(store.take(), records_from(1, 1));  // memory answers while the file is busy
  EXPECT_EQ(read(store.file()), records_from(0, 1).dump());
  other->reset();
  // Both waiting changes reach the file with the next write.
  EXPECT_EQ(*store.stash(Json::array()), 1);
  EXPECT_EQ(read(store.file()), records_from(1, 1).dump());
}

TEST(QueueFile, SurvivesAnyQueueFile) {
  enum class Next {
    replaces,  // the next stash keeps it aside and writes a fresh queue
    refused,   // the next stash is refused and leaves it where it is
  };
  struct Case {
    const char* name;
    std::function<void(const QueueStore&)> plant;
    Next next;
  };
  const std::string deep = "[" + std::string(100000, '[') + std::string(100000, ']') + "]";
  const std::vector<Case> cases = {
      {"a directory", [](const QueueStore& s) { fs::create_directories(s.file()); }, Next::refused},
      {"damaged bytes", [](const QueueStore& s) { write(s.file(), "[{\"client_session_uuid\""); },
       Next::replaces},
      {"a record nested 100000 deep", [&](const QueueStore& s) { write(s.file(), deep); },
       Next::replaces},
      {"a file larger than any queue, never read",
       [](const QueueStore& s) {
         write(s.file(), "");
         fs::resize_file(s.file(), app::kQueueFileMaxBytes + 1);
       },
       Next::replaces},
#ifndef _WIN32  // pipes, links and unreadable modes are made this way on Linux only
      {"a named pipe", [](const QueueStore& s) { ASSERT_EQ(::mkfifo(s.file().c_str(), 0600), 0); },
       Next::replaces},
      {"a link elsewhere",
       [](const QueueStore& s) {
         write(s.scratch.root / "elsewhere.json", records_from(50, 1).dump());
         fs::create_symlink(s.scratch.root / "elsewhere.json", s.file());
       },
       Next::replaces},
      // A file that cannot be read may be a good one: moving it aside would hide its records
      // from every copy of the program.
      {"an unreadable file",
       [](const QueueStore& s) {
         write(s.file(), records_from(60, 1).dump());
         fs::permissions(s.file(), fs::perms::none);
       },
       Next::refused},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
#ifndef _WIN32
    if (std::string_view(c.name) == "an unreadable file" && ::geteuid() == 0) continue;
#endif
    QueueStore store;
    fs::create_directories(store.data);
    c.plant(store);
    store.load();
    EXPECT_EQ(store.take(), Json::array());
    const auto held = store.stash(records_from(1, 1));
    if (c.next == Next::refused) {
      EXPECT_FALSE(held);
      EXPECT_TRUE(store.damaged_copies().empty());
      continue;
    }
    ASSERT_TRUE(held) << held.error().message;
    EXPECT_EQ(read(store.file()), records_from(1, 1).dump());
    ASSERT_EQ(store.damaged_copies().size(), 1u);
  }
}

}  // namespace
}  // namespace quellora::testing
