// The offline queue store: which records are kept, the file it writes, the load at startup
// and its failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "lib/commands.hpp"
#include "lib/queue_file.hpp"
#include "platform/os/error_text.hpp"
#include "support/fake_host.hpp"

namespace quellora::testing {
namespace {

using base::Json;

Json record(std::string key, int user = 7) {
  return {{"client_session_uuid", std::move(key)}, {"user_id", user}};
}

std::string uuid(int i) {
  std::string digits = std::to_string(i);
  return "00000000-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits;
}

std::string read(const std::filesystem::path& path) { return *app::read_whole_file(path); }

void write(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

base::Result<Json> stash(FakeHost& host, Json sessions) {
  return host.command("stash_offline_queue", {{"sessions", std::move(sessions)}});
}
base::Result<Json> ack(FakeHost& host, std::vector<std::string> ids) {
  return host.command("ack_offline_queue", {{"ids", std::move(ids)}});
}
Json take(FakeHost& host) { return *host.command("take_offline_queue", Json::object()); }

std::vector<std::filesystem::path> damaged_copies(const FakeHost& host) {
  std::vector<std::filesystem::path> copies;
  for (const auto& entry : std::filesystem::directory_iterator(host.data))
    if (entry.path().filename().string().starts_with("offline_sadhna_queue.json.damaged-"))
      copies.push_back(entry.path());
  std::ranges::sort(copies);
  return copies;
}

Json records_from(int first, int count) {
  Json list = Json::array();
  for (int i = first; i < first + count; ++i) list.push_back(record(uuid(i)));
  return list;
}

TEST(OfflineQueue, StashKeepsNewKeyedRecordsAndWritesTheWholeQueue) {
  FakeHost host;
  const std::string key8 = "abcdefgh", key64(64, 'k');
  Json sessions = Json::array({
      Json::parse(R"({"user_id":1,"client_session_uuid":"first-key","note":"ä 🪔"})"),
      record("first-key", 2),        // same key later in the same call
      record("1234567"),             // 7 bytes
      record(key8),                  // exactly 8 bytes
      record(key64),                 // exactly 64 bytes
      record(std::string(65, 'k')),  // 65 bytes
      Json{{"client_session_uuid", 12345678}},
      Json{{"user_id", 1}},
      "not a record",
      Json::array({record("in-an-array")}),
  });
  const auto held = stash(host, sessions);
  ASSERT_TRUE(held) << held.error().message;
  EXPECT_EQ(*held, 3);
  // Members in byte order of their names, compact, UTF-8 written as itself.
  EXPECT_EQ(read(host.queue_file()),
            R"([{"client_session_uuid":"first-key","note":"ä 🪔","user_id":1},)"
            R"({"client_session_uuid":"abcdefgh","user_id":7},)"
            R"({"client_session_uuid":")" +
                key64 + R"(","user_id":7}])");
  EXPECT_FALSE(std::filesystem::exists(host.temp_file()));

  // A key held from an earlier call is not added again; the file is rewritten all the same.
  std::filesystem::remove(host.queue_file());
  EXPECT_EQ(*stash(host, Json::array({record(key8, 99), record("FIRST-KEY")})), 4);
  EXPECT_EQ(take(host).size(), 4u);
  EXPECT_EQ(take(host)[3]["client_session_uuid"], "FIRST-KEY");
  EXPECT_TRUE(std::filesystem::exists(host.queue_file()));
}

TEST(OfflineQueue, EmptyStashStillWritesTheFile) {
  FakeHost host;
  EXPECT_EQ(*stash(host, Json::array()), 0);
  EXPECT_EQ(read(host.queue_file()), "[]");
}

TEST(OfflineQueue, StopsAtFiveHundredRecordsAndSaysSo) {
  FakeHost host;
  ASSERT_EQ(*stash(host, records_from(0, 499)), 499);
  // What fits is kept and written; the rest is refused out loud, so the page keeps it.
  const auto over = stash(host, records_from(1000, 3));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "offline queue is full");
  const Json held = take(host);
  EXPECT_EQ(held.size(), 500u);
  EXPECT_EQ(held.back()["client_session_uuid"], uuid(1000));
  EXPECT_EQ(app::parse_queue_file(read(host.queue_file()))->size(), 500u);
  EXPECT_FALSE(stash(host, records_from(2000, 1)));
  // Records already held are not new: offering them again is no overflow.
  EXPECT_EQ(*stash(host, records_from(1000, 1)), 500);
  EXPECT_EQ(*ack(host, {uuid(0)}), 499);
  EXPECT_EQ(*stash(host, records_from(2000, 1)), 500);
}

TEST(OfflineQueue, TakeCopiesWithoutRemoving) {
  FakeHost host;
  ASSERT_TRUE(stash(host, records_from(0, 3)));
  const Json first = take(host);
  EXPECT_EQ(first, take(host));
  EXPECT_EQ(first, records_from(0, 3));
  EXPECT_EQ(host.command("take_offline_queue", Json::parse(R"({"sessions":[]})")).value(), first);
}

TEST(OfflineQueue, AcknowledgeRemovesNamedAndKeylessRecords) {
  FakeHost host;
  write(host.queue_file(),
        R"([{"client_session_uuid":"keyed-one"},"stray",{"client_session_uuid":"short"},)"
        R"({"client_session_uuid":"keyed-two"},{"client_session_uuid":"keyed-one"}])");
  app::load_queue(host.app, host.state.queue);
  ASSERT_EQ(take(host).size(), 5u);

  // An empty acknowledgement still drops every keyless record; duplicates from the file stay.
  EXPECT_EQ(*ack(host, {}), 3);
  EXPECT_EQ(read(host.queue_file()),
            R"([{"client_session_uuid":"keyed-one"},{"client_session_uuid":"keyed-two"},)"
            R"({"client_session_uuid":"keyed-one"}])");
  // Keys compare byte for byte.
  EXPECT_EQ(*ack(host, {"KEYED-ONE", "unknown-key"}), 3);
  EXPECT_EQ(*ack(host, {"keyed-one"}), 1);
  EXPECT_EQ(take(host), Json::parse(R"([{"client_session_uuid":"keyed-two"}])"));
}

TEST(OfflineQueue, LoadTakesAnArrayAsIs) {
  FakeHost host;
  Json many = records_from(0, 600);
  many.push_back(42);
  write(host.queue_file(), " \n" + many.dump() + "\t\r\n");
  app::load_queue(host.app, host.state.queue);
  EXPECT_EQ(take(host), many);

  // Over the limit: nothing new until acknowledgements bring the count below it.
  EXPECT_EQ(stash(host, records_from(5000, 1)).error().message, "offline queue is full");
  EXPECT_EQ(take(host).size(), 601u);
  std::vector<std::string> ids;
  for (int i = 0; i < 101; ++i) ids.push_back(uuid(i));
  EXPECT_EQ(*ack(host, ids), 499);  // the keyless 42 goes too
  EXPECT_FALSE(stash(host, records_from(5000, 2)));
  EXPECT_EQ(take(host).size(), 500u);
}

TEST(OfflineQueue, UnusableFileLoadsEmptyAndIsLeftUntilTheNextWrite) {
  const std::string unusable[] = {
      R"({"client_session_uuid":"abcdefgh"})",   // an object, not an array
      R"([{"client_session_uuid":"abcdefgh"})",  // truncated
      "\xEF\xBB\xBF[]",                          // byte order mark
      "[\"\xC3\x28\"]",                          // invalid UTF-8 in a string
      "[] []",                                   // two values
      "",                                        // empty
      "[1,] ",                                   // trailing comma
  };
  for (const std::string& bytes : unusable) {
    SCOPED_TRACE(bytes);
    FakeHost host;
    ASSERT_TRUE(stash(host, records_from(0, 1)));  // something in memory beforehand
    write(host.queue_file(), bytes);
    app::load_queue(host.app, host.state.queue);
    EXPECT_EQ(take(host), Json::array());
    EXPECT_EQ(read(host.queue_file()), bytes);

    ASSERT_TRUE(stash(host, records_from(7, 1)));
    EXPECT_EQ(read(host.queue_file()), records_from(7, 1).dump());
    // The file that did not load is kept beside the queue, unless it held nothing at all.
    const auto copies = damaged_copies(host);
    if (bytes.empty()) {
      EXPECT_TRUE(copies.empty());
    } else {
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_EQ(read(copies[0]), bytes);
    }
  }
}

TEST(OfflineQueue, MissingFileOrFolderLoadsEmpty) {
  FakeHost host;
  app::load_queue(host.app, host.state.queue);
  EXPECT_EQ(take(host), Json::array());
  host.app.fail("data_dir");
  app::load_queue(host.app, host.state.queue);
  EXPECT_EQ(take(host), Json::array());
}

TEST(OfflineQueue, RemovedDataFolderIsCreatedAgain) {
  FakeHost host;
  ASSERT_TRUE(stash(host, records_from(0, 1)));
  std::filesystem::remove_all(host.data);
  EXPECT_EQ(*stash(host, records_from(1, 1)), 2);
  EXPECT_EQ(read(host.queue_file()), records_from(0, 2).dump());
}

// What the system says when a folder stands where a file is opened or renamed to: Linux names
// the folder, Windows refuses the access (ERROR_ACCESS_DENIED).
std::string folder_in_the_way() {
#ifdef _WIN32
  return platform::os::error_text(5).message;
#else
  return "Is a directory (os error 21)";
#endif
}

TEST(OfflineQueue, WriteFailuresRejectWithTheSystemTextAndKeepTheChange) {
  {
    FakeHost host;
    host.app.fail("data_dir");
    const auto stashed = stash(host, records_from(0, 2));
    ASSERT_FALSE(stashed);
    EXPECT_EQ(stashed.error().message, "no app data folder");
    const auto acked = ack(host, {uuid(0)});
    ASSERT_FALSE(acked);
    EXPECT_EQ(acked.error().message, "no app data folder");
    EXPECT_EQ(take(host), records_from(1, 1));
    host.app.heal("data_dir");
    EXPECT_EQ(*stash(host, Json::array()), 1);
    EXPECT_EQ(read(host.queue_file()), records_from(1, 1).dump());
  }
  {  // the folder cannot be created: a file stands where a parent folder should be
    FakeHost host;
    write(host.root / "blocker", "x");
    platform::fake::FakeApplication app(platform::AppDefinition{},
                                        std::make_shared<platform::fake::CallLog>(),
                                        host.root / "blocker" / "data");
    const auto held = app::stash_records(app, host.state.queue, records_from(0, 1));
    ASSERT_FALSE(held);
    // The standard library's own number and text, on both systems.
    EXPECT_EQ(held.error().message, "Not a directory (os error 20)");
    EXPECT_EQ(take(host), records_from(0, 1));
  }
  {  // the temporary file cannot be opened for writing
    FakeHost host;
    std::filesystem::create_directories(host.temp_file());
    const auto held = stash(host, records_from(0, 1));
    ASSERT_FALSE(held);
    EXPECT_EQ(held.error().message, folder_in_the_way());
    EXPECT_EQ(take(host), records_from(0, 1));
  }
  {  // the rename fails: the temporary file stays, the old file is intact
    FakeHost host;
    std::filesystem::create_directories(host.queue_file() / "occupied");
    const auto held = stash(host, records_from(0, 1));
    ASSERT_FALSE(held);
    EXPECT_EQ(held.error().message, folder_in_the_way());
    EXPECT_EQ(read(host.temp_file()), records_from(0, 1).dump());
    EXPECT_EQ(take(host), records_from(0, 1));
  }
}

TEST(OfflineQueue, PoisonedLockRejectsEveryCommandAndLoadsNothing) {
  FakeHost host;
  write(host.queue_file(), records_from(0, 2).dump());
  poison(host.state.queue);
  for (const auto& result : {stash(host, records_from(5, 1)), ack(host, {}),
                             host.command("take_offline_queue", Json::object())}) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "poisoned lock: another task failed inside");
  }
  app::load_queue(host.app, host.state.queue);  // must not throw, must not touch the file
  EXPECT_EQ(read(host.queue_file()), records_from(0, 2).dump());
}

TEST(OfflineQueue, OnlyAFewDamagedCopiesAreKept) {
  FakeHost host;
  for (int i = 0; i < 5; ++i) {
    write(host.queue_file(), "damaged " + std::to_string(i));
    ASSERT_TRUE(stash(host, records_from(i, 1)));
  }
  const auto copies = damaged_copies(host);
  ASSERT_EQ(copies.size(), 3u);
  EXPECT_EQ(read(copies[0]), "damaged 2");  // the newest three, oldest first
  EXPECT_EQ(read(copies[2]), "damaged 4");
  EXPECT_EQ(take(host), records_from(0, 5));
}

TEST(OfflineQueue, TemporaryFileIsNeverWrittenThroughALink) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows lets only administrators (or developer mode) make links";
#endif
  FakeHost host;
  write(host.root / "victim", "precious");
  std::filesystem::create_directories(host.data);
  std::filesystem::create_symlink(host.root / "victim", host.temp_file());
  ASSERT_TRUE(stash(host, records_from(0, 1)));
  EXPECT_EQ(read(host.root / "victim"), "precious");
  EXPECT_EQ(read(host.queue_file()), records_from(0, 1).dump());
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(host.temp_file())));
}

TEST(OfflineQueue, TwoCopiesOfTheProgramShareOneFile) {
  FakeHost first;
  platform::fake::FakeApplication second_app(
      platform::AppDefinition{}, std::make_shared<platform::fake::CallLog>(), first.data);
  app::OfflineQueue second;
  app::load_queue(first.app, first.state.queue);
  app::load_queue(second_app, second);

  ASSERT_TRUE(stash(first, records_from(0, 1)));
  ASSERT_EQ(*app::stash_records(second_app, second, records_from(1, 1).get<Json::array_t>()), 2);
  EXPECT_EQ(take(first), records_from(0, 2));
  // An acknowledgement in one copy removes only what it names from what the other wrote.
  ASSERT_EQ(*ack(first, {uuid(0)}), 1);
  EXPECT_EQ(*app::take_records(second_app, second), records_from(1, 1));

  // A change that could not be written waits in memory and is applied over whatever the file
  // holds when the next write succeeds.
  first.app.fail("data_dir");
  EXPECT_FALSE(stash(first, records_from(2, 1)));
  EXPECT_FALSE(ack(first, {uuid(1)}));
  ASSERT_TRUE(app::stash_records(second_app, second, records_from(3, 1).get<Json::array_t>()));
  first.app.heal("data_dir");
  EXPECT_EQ(*stash(first, Json::array()), 2);
  Json expected = records_from(3, 1);
  expected.push_back(record(uuid(2)));
  EXPECT_EQ(Json::parse(read(first.queue_file())), expected);
}

// The changes that could not be written, folded into one, give the same queue as the changes
// one after another, over any file content; and they stay bounded however many writes fail.
TEST(OfflineQueue, UnsavedChangesFoldIntoOneBoundedChange) {
  struct Step {
    bool acknowledges;
    std::vector<int> keys;
  };
  struct Case {
    const char* name;
    std::vector<int> file;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"stashes in turn", {0}, {{false, {1, 2}}, {false, {2, 3}}, {false, {0, 4}}}},
      {"an acknowledgement removes what was stashed before it",
       {0, 1},
       {{false, {2, 3}}, {true, {3, 0}}, {false, {5}}}},
      {"a stash after an acknowledgement brings the key back",
       {0},
       {{true, {0, 1}}, {false, {1, 0}}, {true, {7}}}},
      {"an acknowledgement with no keys", {}, {{false, {1}}, {true, {}}, {false, {2}}}},
  };
  const auto change = [](const Step& step) {
    app::PendingChange c;
    c.acknowledges = step.acknowledges;
    for (int key : step.keys)
      if (step.acknowledges)
        c.acknowledged.push_back(uuid(key));
      else
        c.stashed.emplace_back(record(uuid(key)));
    return c;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<app::QueuedRecord> in_turn, folded;
    for (int key : c.file) in_turn.emplace_back(record(uuid(key)));
    in_turn.emplace_back(Json{{"keyless", true}});  // an acknowledgement drops it
    folded = in_turn;
    app::PendingChange all;
    for (const Step& step : c.steps) {
      change(step).apply_to(in_turn);
      all.fold(change(step));
    }
    all.apply_to(folded);
    std::vector<Json> a, b;
    for (const auto& r : in_turn) a.push_back(r.value);
    for (const auto& r : folded) b.push_back(r.value);
    EXPECT_EQ(a, b);
  }

  FakeHost host;
  host.app.fail("data_dir");
  for (int i = 0; i < 700; ++i) {
    EXPECT_FALSE(stash(host, records_from(i, 1)));
    EXPECT_FALSE(ack(host, {uuid(10000 + i)}));
  }
  auto queue = host.state.queue.lock();
  EXPECT_EQ(host.state.queue.unsaved.stashed.size(), app::kQueueLimit);
  EXPECT_EQ(host.state.queue.unsaved.acknowledged.size(), app::kQueueLimit);
  EXPECT_EQ(host.state.queue.unsaved.acknowledged.back(), uuid(10699));
}

}  // namespace
}  // namespace quellora::testing
