// The updater on a 200 MB package: verification time against the reference tool
// (`minisign -V` on the same file and signature, measured in the same run), and the peak
// resident memory of a whole download + verification + install from a local HTTP server
// against the process's resident memory just before it.
// Usage: update_bench [MEGABYTES] [ROUNDS]   (defaults 200 and 3; needs minisign and python3)

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/gtk/soup/soup_updater.hpp"
#include "update/minisign.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace quellora;

std::string read(const fs::path& path) {
  std::stringstream s;
  s << std::ifstream(path, std::ios::binary).rdbuf();
  return s.str();
}

// Kibibytes of a /proc/self/status field (VmRSS now, VmHWM the peak so far).
long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field)) return std::atol(line.c_str() + std::string_view(field).size());
  return -1;
}

void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

int run(const std::string& command) { return std::system(command.c_str()); }

// CPU seconds of this process and its finished children: less sensitive than wall time to
// other work on a shared machine.
double cpu_seconds() {
  rusage self{}, children{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  const auto sum = [](const rusage& r) {
    return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
  };
  return sum(self) + sum(children);
}

struct Timing {
  double wall = 1e9, cpu = 1e9;
};

// The best of `rounds` runs, for wall and CPU time each.
template <class F>
Timing best_of(int rounds, F&& f) {
  Timing best;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    const double cpu_start = cpu_seconds();
    f();
    best.cpu = std::min(best.cpu, cpu_seconds() - cpu_start);
    best.wall = std::min(best.wall, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const long megabytes = argc > 1 ? std::atol(argv[1]) : 200;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const fs::path dir = fs::temp_directory_path() / ("update-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir / "serve");
  fs::create_directories(dir / "install");
  const fs::path package = dir / "serve" / "quellora";
  {
    std::ofstream out(package, std::ios::binary);
    out << "\x7f"
           "ELF";
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
      block[i] = static_cast<char>(i * 2654435761u >> 13);
    for (long i = 0; i < megabytes; ++i) out << block;
  }
  std::ofstream(dir / "install" / "quellora") << "old";
  const std::string cd = "cd '" + dir.string() + "' && ";
  if (run(cd + "minisign -G -W -f -p key.pub -s key.sec >/dev/null && minisign -S -s key.sec -m "
               "serve/quellora -x serve/quellora.minisig -t 'version:1.2.0' >/dev/null") != 0) {
    std::fprintf(stderr, "update_bench: minisign is needed\n");
    return 1;
  }
  const auto key = update::parse_public_key(read(dir / "key.pub")).value();
  const auto signature_text = read(package.string() + ".minisig");
  const auto signature = update::parse_signature(signature_text).value();

  // Warm the page cache once so both sides read from memory.
  (void)update::verify_file(key, signature, package);
  // Interleaved rounds, so both sides meet the same machine load.
  Timing ours, tool;
  for (int i = 0; i < rounds; ++i) {
    const auto a = best_of(1, [&] {
      if (!update::verify_file(key, signature, package)) std::abort();
    });
    const auto b = best_of(1, [&] {
      if (run(cd + "exec minisign -V -q -p key.pub -m serve/quellora") != 0) std::abort();
    });
    ours = {std::min(ours.wall, a.wall), std::min(ours.cpu, a.cpu)};
    tool = {std::min(tool.wall, b.wall), std::min(tool.cpu, b.cpu)};
  }
  std::printf(
      "verify %ld MB (best of %d): ours %.3f s wall / %.3f s CPU, minisign -V %.3f s wall / "
      "%.3f s CPU; ratio %.2fx wall, %.2fx CPU (target <= 1.0x)\n",
      megabytes, rounds, ours.wall, ours.cpu, tool.wall, tool.cpu, ours.wall / tool.wall,
      ours.cpu / tool.cpu);

  // Download + verify + install from a plain local HTTP server.
  const int port = 18000 + ::getpid() % 1000;
  const std::string server = "cd '" + (dir / "serve").string() +
                             "' && exec /usr/bin/python3 -m http.server " + std::to_string(port) +
                             " --bind 127.0.0.1 >/dev/null 2>&1";
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", server.c_str(), nullptr);
    _exit(127);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  const std::string origin = "http://127.0.0.1:" + std::to_string(port);
  update::UpdaterSettings settings;
  // A site on plain http, as the local server is: the transport rule then allows its package.
  settings.endpoint = origin + "/update.json";
  settings.key = key;
  settings.current_version = "1.1.0";
  settings.program = dir / "install" / "quellora";
  settings.limits.max_package_bytes = std::size_t{1} << 30;
  const auto updater = platform::gtk::make_updater(settings, std::stop_token());
  const platform::FoundUpdate found{"1.2.0", "", "", origin + "/quellora", signature_text};
  reset_peak();
  const long idle = status_kib("VmRSS:");
  const auto start = Clock::now();
  const auto installed = updater->download_and_install(found);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const long peak = status_kib("VmHWM:");
  kill(child, SIGTERM);
  std::printf(
      "download+verify+install %ld MB: %s in %.2f s; resident before %.1f MB, peak %.1f MB, "
      "above idle %.1f MB (target < 20 MB)\n",
      megabytes, installed ? "installed" : installed.error().message.c_str(), seconds,
      idle / 1024.0, peak / 1024.0, (peak - idle) / 1024.0);
  fs::remove_all(dir);
  return installed ? 0 : 1;
}
