// Latency of the offline queue's commands against the floor of the disk work they must do:
// writing the same bytes to a temporary file, flushing it, renaming it into place and flushing
// the folder, measured in the same run and interleaved with the commands.
// Usage: queue_bench [ITERATIONS] [FOLDER]   (folder default: a fresh one under /tmp)

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/offline_queue.hpp"
#include "lib/queue_file.hpp"
#include "platform/fake/fake_application.hpp"

namespace {

using quellora::base::Json;
using Clock = std::chrono::steady_clock;

Json sitting(int i) {
  std::string digits = std::to_string(i);
  return {{"client_session_uuid",
           "8f14e45f-ceea-4e1a-9e3b-" + std::string(12 - digits.size(), '0') + digits},
          {"user_id", 4711},
          {"duration_minutes", 60},
          {"started_at", "2025-01-01T05:30:00.000Z"},
          {"completed_at", "2025-01-01T06:30:00.000Z"},
          {"sync_status", "pending"},
          {"client", "desktop-offline"},
          {"kept_at", "2025-01-01T06:30:00.001Z"}};
}

// The disk work alone: what any store that survives a power cut must at least do.
void floor_write(const std::filesystem::path& folder, const std::string& bytes) {
  const auto temp = folder / "floor.tmp";
  const auto target = folder / "floor.json";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), target.c_str()) != 0)
    std::abort();
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::fsync(dir) != 0) std::abort();
  ::close(dir);
}

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Figures {
  double p50 = 0, p99 = 0;
};

Figures percentiles(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  const auto at = [&](double q) {
    return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * samples.size()))];
  };
  return {at(0.50), at(0.99)};
}

void print(const char* what, std::size_t size, Figures op, Figures floor) {
  if (floor.p50 > 0)
    std::printf(
        "%-6s %3zu records  p50 %8.1f us  p99 %8.1f us   floor p50 %8.1f us  p99 %8.1f us"
        "   ratio p50 %.2f  p99 %.2f\n",
        what, size, op.p50, op.p99, floor.p50, floor.p99, op.p50 / floor.p50, op.p99 / floor.p99);
  else
    std::printf("%-6s %3zu records  p50 %8.1f us  p99 %8.1f us\n", what, size, op.p50, op.p99);
}

}  // namespace

int main(int argc, char** argv) {
  const int iterations = argc > 1 ? std::atoi(argv[1]) : 300;
  std::string root = argc > 2 ? argv[2] : "/tmp/quellora-queue-bench-XXXXXX";
  if (argc <= 2 && ::mkdtemp(root.data()) == nullptr) return 1;
  const std::filesystem::path folder = std::filesystem::path(root) / "org.vmrk.quellora";
  std::filesystem::create_directories(folder);

  quellora::platform::fake::FakeApplication app(
      quellora::platform::AppDefinition{}, std::make_shared<quellora::platform::fake::CallLog>(),
      folder);
  quellora::app::OfflineQueue queue;
  std::printf("queue bench: %d iterations per figure, folder %s\n", iterations, folder.c_str());

  for (std::size_t size : {0u, 100u, 499u}) {
    std::vector<Json> base;
    for (std::size_t i = 0; i < size; ++i) base.push_back(sitting(static_cast<int>(i)));
    std::vector<Json> grown = base;
    grown.push_back(sitting(100000));
    using Held = std::vector<quellora::app::QueuedRecord>;
    const std::string grown_bytes =
        quellora::app::serialize_queue(Held(grown.begin(), grown.end()));
    const std::string base_bytes = quellora::app::serialize_queue(Held(base.begin(), base.end()));
    const Json::array_t one{sitting(100000)};
    const std::vector<std::string> ack_ids{"8f14e45f-ceea-4e1a-9e3b-000000100000"};

    std::vector<double> stash, stash_floor, ack, ack_floor, take;
    // Steady state, as in use: each stash grows the queue by one and the acknowledgement
    // brings it back.
    **queue.lock() = std::vector<quellora::app::QueuedRecord>(base.begin(), base.end());
    for (int i = 0; i < iterations; ++i) {
      auto t0 = Clock::now();
      if (!quellora::app::stash_records(app, queue, one)) return 1;
      auto t1 = Clock::now();
      floor_write(folder, grown_bytes);
      auto t2 = Clock::now();
      if (!quellora::app::ack_records(app, queue, ack_ids)) return 1;
      auto t3 = Clock::now();
      floor_write(folder, base_bytes);
      auto t4 = Clock::now();
      if (!quellora::app::take_records(app, queue)) return 1;
      auto t5 = Clock::now();
      stash.push_back(micros(t1 - t0));
      stash_floor.push_back(micros(t2 - t1));
      ack.push_back(micros(t3 - t2));
      ack_floor.push_back(micros(t4 - t3));
      take.push_back(micros(t5 - t4));
    }
    print("stash", size, percentiles(stash), percentiles(stash_floor));
    print("ack", size + 1, percentiles(ack), percentiles(ack_floor));
    print("take", size, percentiles(take), {});
  }
  if (argc <= 2) std::filesystem::remove_all(root);
  return 0;
}
