// What a sign-in costs the UI thread, against peers measured in the same run: our SHA-256
// against libsodium's, the random token against 32 bytes straight from the system's random
// source, and the whole google_sign_in_begin against the bare socket work it must do (open,
// bind to 127.0.0.1:0, listen, read the port back, close).
// Every ratio is our time over the peer's.
// Usage: sign_in_bench [ITERATIONS]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/base64url.hpp"
#include "base/sha256.hpp"
#include "lib/config.hpp"
#include "lib/random_token.hpp"
#include "lib/sign_in.hpp"
#include "platform/fake/fake_application.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double nanos(Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count(); }

double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

double p99(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}

void row(const char* what, double ours, double peer, const char* unit) {
  std::printf("%-34s ours %10.1f %s   peer %10.1f %s   ratio %.2f\n", what, ours, unit, peer, unit,
              ours / peer);
}

volatile unsigned char sink;

// Time per call of `ours` and `peer`, interleaved in batches so that both see the same machine.
template <class Ours, class Peer>
std::pair<double, double> per_call(int iterations, Ours ours, Peer peer) {
  std::vector<double> a, b;
  constexpr int kBatch = 64;
  for (int i = 0; i < iterations; ++i) {
    auto t0 = Clock::now();
    for (int j = 0; j < kBatch; ++j) ours();
    auto t1 = Clock::now();
    for (int j = 0; j < kBatch; ++j) peer();
    auto t2 = Clock::now();
    a.push_back(nanos(t1 - t0) / kBatch);
    b.push_back(nanos(t2 - t1) / kBatch);
  }
  return {median(a), median(b)};
}

void bare_listener() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, SOMAXCONN) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    std::abort();
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  const int iterations = argc > 1 ? std::atoi(argv[1]) : 200;
  if (sodium_init() < 0) return 1;
  std::printf("sign-in bench: %d samples per figure\n", iterations);

  const std::string verifier = quellora::app::random_token();
  auto [short_ours, short_peer] = per_call(
      iterations, [&] { sink = quellora::base::sha256(verifier)[0]; },
      [&] {
        std::array<unsigned char, crypto_hash_sha256_BYTES> out{};
        crypto_hash_sha256(out.data(), reinterpret_cast<const unsigned char*>(verifier.data()),
                           verifier.size());
        sink = out[0];
      });
  row("SHA-256 of a 43-byte verifier", short_ours, short_peer, "ns");

  const std::string mebibyte(1 << 20, 'q');
  auto [long_ours, long_peer] = per_call(
      std::max(4, iterations / 20), [&] { sink = quellora::base::sha256(mebibyte)[0]; },
      [&] {
        std::array<unsigned char, crypto_hash_sha256_BYTES> out{};
        crypto_hash_sha256(out.data(), reinterpret_cast<const unsigned char*>(mebibyte.data()),
                           mebibyte.size());
        sink = out[0];
      });
  // Throughput in MB/s; the ratio stays ours over the peer's time, as in every row.
  std::printf("%-34s ours %10.1f MB/s  peer %10.1f MB/s  ratio %.2f\n", "SHA-256 of 1 MiB",
              1.048576e9 / long_ours, 1.048576e9 / long_peer, long_ours / long_peer);

  auto [token_ours, token_peer] = per_call(
      iterations, [] { sink = static_cast<unsigned char>(quellora::app::random_token()[0]); },
      [] {
        std::array<std::uint8_t, 32> bytes{};
        if (::getrandom(bytes.data(), bytes.size(), 0) != 32) std::abort();
        sink = static_cast<unsigned char>(quellora::base::base64url_encode(bytes)[0]);
      });
  row("random token (peer: getrandom 32)", token_ours, token_peer, "ns");

  // The whole command on the UI thread: the fake application records the opener call instead of
  // starting a browser. Each begin retires the one before; the threads are joined in batches.
  quellora::platform::AppDefinition definition;
  definition.config = quellora::app::app_config();
  quellora::platform::fake::FakeApplication app(
      definition, std::make_shared<quellora::platform::fake::CallLog>(), std::nullopt);
  quellora::app::SignIn sign_in;
  const quellora::base::Json args{{"startUrl", std::string(quellora::app::site_origin()) +
                                                   "/api.php?action=google_sign_in_start"}};
  std::vector<double> begin, floor;
  for (int i = 0; i < iterations; ++i) {
    auto t0 = Clock::now();
    if (!quellora::app::google_sign_in_begin(app, sign_in, args)) return 1;
    auto t1 = Clock::now();
    bare_listener();
    auto t2 = Clock::now();
    begin.push_back(nanos(t1 - t0) / 1000);
    floor.push_back(nanos(t2 - t1) / 1000);
    if (i % 16 == 15) {
      sign_in.stop_all();
      app.clear_calls();
    }
  }
  sign_in.stop_all();
  row("google_sign_in_begin p50", median(begin), median(floor), "us");
  row("google_sign_in_begin p99", p99(begin), p99(floor), "us");
  return 0;
}
