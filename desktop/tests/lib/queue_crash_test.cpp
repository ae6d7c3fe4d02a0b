// Kills a process at random moments while it writes the queue file: whatever moment the kill
// lands on, the file parses and holds every change whose call had resolved. Then two
// processes share the file, stashing and acknowledging at once: neither erases the other's.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "lib/offline_queue.hpp"
#include "lib/queue_file.hpp"
#include "support/temporary_folder.hpp"

extern char** environ;

namespace {

using quellora::base::Json;

// Starts the driver, lets it run for `run_for`, kills it with SIGKILL and returns everything it
// printed before dying.
std::string run_and_kill(const std::filesystem::path& folder, long first,
                         std::chrono::microseconds run_for) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string first_text = std::to_string(first);
  const std::string folder_text = folder.string();
  char* argv[] = {const_cast<char*>(QUEUE_CRASH_DRIVER), const_cast<char*>(folder_text.c_str()),
                  const_cast<char*>(first_text.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, QUEUE_CRASH_DRIVER, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) throw std::runtime_error("spawn");

  std::string printed;
  char buffer[4096];
  const auto deadline = std::chrono::steady_clock::now() + run_for;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd ready{out[0], POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t got = ::read(out[0], buffer, sizeof buffer);
    if (got <= 0) break;  // the driver finished on its own
    printed.append(buffer, static_cast<std::size_t>(got));
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
    printed.append(buffer, static_cast<std::size_t>(got));
  ::close(out[0]);
  return printed;
}

// The keys of the records in the queue file, after checking that it parses and holds each
// record once; nothing when no run has written the file yet.
void read_keys_on_disk(const std::filesystem::path& folder,
                       std::optional<std::set<std::string>>& keys) {
  keys.reset();
  const auto bytes = quellora::app::read_whole_file(folder / quellora::app::kQueueFileName);
  if (!bytes) return;
  const auto records = quellora::app::parse_queue_file(*bytes);
  ASSERT_TRUE(records) << "unparsable file after a kill: " << *bytes;
  keys.emplace();
  for (const Json& record : *records) {
    const auto key = quellora::app::record_key(record);
    ASSERT_TRUE(key);
    ASSERT_TRUE(keys->emplace(*key).second) << "duplicate " << *key;
  }
}

TEST(QueueCrash, FileAlwaysParsesAndKeepsEveryResolvedChange) {
  const quellora::testing::TemporaryFolder temporary;
  const std::filesystem::path& folder = temporary.data;

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> micros(0, 120000);
  std::set<std::string> kept;  // stashes that resolved in the last run
  std::set<std::string> gone;  // acknowledgements that resolved
  long changes = 0;
  const int runs = 300;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::string printed =
        run_and_kill(folder, run * 1000L, std::chrono::microseconds(micros(random)));
    // Each run acknowledges what it loaded: the last run's records are then in flight, on
    // disk or not, until their "-" line arrives.
    std::set<std::string> loaded;
    bool acknowledging = false;
    const std::set<std::string> before = std::exchange(kept, {});
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) {
      ASSERT_FALSE(line.empty());
      const std::string key = line.substr(1);
      switch (line[0]) {
        case '=':
          loaded.insert(key);
          break;
        case '.':
          acknowledging = true;
          for (const std::string& k : before) ASSERT_TRUE(loaded.contains(k)) << "not loaded " << k;
          break;
        case '-':
          gone.insert(key);
          ++changes;
          break;
        case '+':
          kept.insert(key);
          ++changes;
          break;
        default:
          FAIL() << line;
      }
    }
    if (!acknowledging) kept = before;  // killed before it could touch them

    std::optional<std::set<std::string>> on_disk;
    ASSERT_NO_FATAL_FAILURE(read_keys_on_disk(folder, on_disk));
    if (!on_disk) {
      ASSERT_TRUE(kept.empty());  // killed before its first write
      continue;
    }
    for (const std::string& key : kept) ASSERT_TRUE(on_disk->contains(key)) << "lost " << key;
    for (const std::string& key : *on_disk) ASSERT_FALSE(gone.contains(key)) << "revived " << key;
  }
  // Only that the runs did exercise the store.
  RecordProperty("resolved_changes", std::to_string(changes));
  EXPECT_GT(changes, runs);
}

TEST(QueueCrash, TwoProcessesAtOnceKeepEachOthersRecords) {
  const quellora::testing::TemporaryFolder temporary;
  const std::filesystem::path& folder = temporary.data;

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> micros(20000, 150000);
  std::set<std::string> stashed;  // every stash that resolved, in either process
  // Acknowledgements that resolved, and those a kill may have cut off before they reported:
  // whatever a process loaded may be gone.
  std::set<std::string> acknowledged, confirmed;
  const int runs = 60;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    // Each acknowledges what it loaded, the other's records included, then stashes its own;
    // both are killed at random moments of their own.
    std::string printed[2];
    const std::chrono::microseconds run_for[2] = {std::chrono::microseconds(micros(random)),
                                                  std::chrono::microseconds(micros(random))};
    std::thread other([&] { printed[1] = run_and_kill(folder, run * 2000L + 1000, run_for[1]); });
    printed[0] = run_and_kill(folder, run * 2000L, run_for[0]);
    other.join();
    for (const std::string& lines_text : printed) {
      std::istringstream lines(lines_text);
      for (std::string line; std::getline(lines, line);) {
        if (line[0] == '+') stashed.insert(line.substr(1));
        if (line[0] == '-' || line[0] == '=') acknowledged.insert(line.substr(1));
        if (line[0] == '-') confirmed.insert(line.substr(1));
      }
    }
    std::optional<std::set<std::string>> on_disk;
    ASSERT_NO_FATAL_FAILURE(read_keys_on_disk(folder, on_disk));
    if (!on_disk) {
      ASSERT_TRUE(stashed.empty());
      continue;
    }
    for (const std::string& key : stashed) {
      if (acknowledged.contains(key)) continue;
      ASSERT_TRUE(on_disk->contains(key)) << "lost " << key;
    }
    for (const std::string& key : *on_disk)
      ASSERT_FALSE(confirmed.contains(key)) << "revived " << key;
  }
  RecordProperty("resolved_stashes", std::to_string(stashed.size()));
  EXPECT_GT(stashed.size(), static_cast<std::size_t>(runs));
}

}  // namespace
