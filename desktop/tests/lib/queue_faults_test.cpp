// The queue file on a failing disk and on file systems that cannot rename without replacing:
// this test program puts its own read() and renameat2() in front of the C library's, so that a
// test can make them fail on purpose.

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>

#include "lib/commands.hpp"
#include "lib/queue_file.hpp"
#include "support/fake_host.hpp"

namespace {
int read_error = 0;    // the error every read() fails with while set
int rename_error = 0;  // the error renameat2() fails with while set
}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  if (read_error != 0) {
    errno = read_error;
    return -1;
  }
  return ::syscall(SYS_read, fd, buffer, size);
}

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to,
                         unsigned int flags) noexcept {
  if (rename_error != 0) {
    errno = rename_error;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_renameat2, from_dir, from, to_dir, to, flags));
}

namespace quellora::testing {
namespace {

using base::Json;

// Sets a fault for one scope.
class Fault {
 public:
  Fault(int& which, int error) : which_(which) { which_ = error; }
  Fault(const Fault&) = delete;
  Fault& operator=(const Fault&) = delete;
  ~Fault() { which_ = 0; }

 private:
  int& which_;
};

Json records(std::initializer_list<const char*> keys) {
  Json list = Json::array();
  for (const char* key : keys) list.push_back({{"client_session_uuid", key}});
  return list;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::filesystem::path> damaged_copies(const FakeHost& host) {
  std::vector<std::filesystem::path> copies;
  for (const auto& entry : std::filesystem::directory_iterator(host.data))
    if (entry.path().filename().string().starts_with(app::kDamagedQueuePrefix))
      copies.push_back(entry.path());
  std::ranges::sort(copies);
  return copies;
}

base::Result<Json> stash(FakeHost& host, Json sessions) {
  return host.command("stash_offline_queue", {{"sessions", std::move(sessions)}});
}
base::Result<Json> ack(FakeHost& host, std::vector<std::string> ids) {
  return host.command("ack_offline_queue", {{"ids", std::move(ids)}});
}
Json take(FakeHost& host) { return *host.command("take_offline_queue", Json::object()); }

// A read error is no damage: the command fails, the file stays where it is with its records,
// and the change reaches the file once the disk reads again.
TEST(QueueFaults, ReadErrorFailsTheCommandAndMovesNothing) {
  const std::string saved = records({"saved-one", "saved-two"}).dump();
  struct Case {
    const char* name;
    bool at_load;  // the load fails too, so memory starts empty
    std::function<base::Result<Json>(FakeHost&)> command;
    Json after;  // what the file holds once the disk reads again and the next write is done
  };
  const Case cases[] = {
      {"stash", false, [](FakeHost& h) { return stash(h, records({"new-sitting"})); },
       records({"saved-one", "saved-two", "new-sitting"})},
      {"stash after a failed load", true,
       [](FakeHost& h) { return stash(h, records({"new-sitting"})); },
       records({"saved-one", "saved-two", "new-sitting"})},
      {"acknowledgement", false, [](FakeHost& h) { return ack(h, {"saved-one"}); },
       records({"saved-two"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    write_file(host.queue_file(), saved);
    {
      std::optional<Fault> failing;
      if (c.at_load) failing.emplace(read_error, EIO);
      app::load_queue(host.app, host.state.queue);
    }
    {
      Fault failing(read_error, EIO);
      const auto result = c.command(host);
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().message, "Input/output error (os error 5)");
      (void)take(host);  // answers from memory
    }
    EXPECT_EQ(read_file(host.queue_file()), saved);
    EXPECT_TRUE(damaged_copies(host).empty());
    ASSERT_TRUE(stash(host, Json::array()));
    EXPECT_EQ(Json::parse(read_file(host.queue_file())), c.after);
  }
}

// Without RENAME_NOREPLACE (NFS, many FUSE file systems) a damaged file is still kept aside,
// never over another copy, and the queue goes on.
TEST(QueueFaults, DamagedFileIsKeptAsideWithoutRenameNoReplace) {
  for (const int error : {EINVAL, ENOSYS, ENOTSUP}) {
    SCOPED_TRACE(error);
    FakeHost host;
    Fault no_replace_refusal(rename_error, error);
    for (int i = 0; i < 3; ++i) {  // quickly, so that copies share a millisecond
      write_file(host.queue_file(), "damaged " + std::to_string(i));
      const auto held = stash(host, records({("sitting-" + std::to_string(i)).c_str()}));
      ASSERT_TRUE(held) << held.error().message;
    }
    const auto copies = damaged_copies(host);
    ASSERT_EQ(copies.size(), 3u);
    std::vector<std::string> kept;
    for (const auto& copy : copies) kept.push_back(read_file(copy));
    std::ranges::sort(kept);
    EXPECT_EQ(kept, (std::vector<std::string>{"damaged 0", "damaged 1", "damaged 2"}));
    EXPECT_EQ(take(host), records({"sitting-0", "sitting-1", "sitting-2"}));
  }
}

// Any other refusal of the move still fails the command and leaves the file as it is.
TEST(QueueFaults, DamagedFileThatCannotMoveStays) {
  FakeHost host;
  write_file(host.queue_file(), "damaged");
  Fault refused(rename_error, EPERM);
  const auto held = stash(host, records({"sitting-0"}));
  ASSERT_FALSE(held);
  EXPECT_EQ(held.error().message, "Operation not permitted (os error 1)");
  EXPECT_EQ(read_file(host.queue_file()), "damaged");
  EXPECT_TRUE(damaged_copies(host).empty());
}

}  // namespace
}  // namespace quellora::testing
