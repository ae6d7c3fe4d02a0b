// The transfer rules: each request's whole-time deadline and the transport allowed.
#include <gtest/gtest.h>

#include "update/transfer_deadline.hpp"
#include "update/transport_rule.hpp"

namespace quellora::update {
namespace {

using std::chrono::seconds;

TEST(TransferDeadline, ThePackageGetsTheGracePlusItsLengthAtTheFloorRate) {
  const TransferPace pace;  // 60 s, 32 KiB/s
  constexpr std::uint64_t cap = std::uint64_t{256} << 20;
  struct Row {
    std::optional<std::uint64_t> declared;
    seconds expected;
  };
  const Row rows[] = {
      {0, seconds(60)},
      {1, seconds(61)},                               // rounded up
      {32 * 1024, seconds(61)},                       // one second's worth
      {std::uint64_t{40} << 20, seconds(60 + 1280)},  // a typical package: about 22 minutes
      {std::nullopt, seconds(60 + 8192)},             // no length: as long as the cap needs
      {std::uint64_t{1} << 40, seconds(60 + 8192)},   // a declared length beyond the cap
  };
  for (const auto& row : rows)
    EXPECT_EQ(package_deadline(pace, row.declared, cap), row.expected)
        << (row.declared ? std::to_string(*row.declared) : "none");

  const TransferPace zero_rate{seconds(5), 0};  // never a division by zero
  EXPECT_EQ(package_deadline(zero_rate, 10, cap), seconds(15));
}

TEST(TransportRule, PlainHttpOnlyForASiteOnPlainHttp) {
  struct Row {
    const char* site;
    const char* address;
    bool allowed;
  };
  const Row rows[] = {
      {"https://vmrk.example/api.php", "https://vmrk.example/downloads/q", true},
      {"https://vmrk.example/api.php", "https://cdn.example/q", true},
      {"https://vmrk.example/api.php", "HTTPS://vmrk.example/q", true},
      {"https://vmrk.example/api.php", "http://vmrk.example/downloads/q", false},
      {"https://vmrk.example/api.php", "HTTP://vmrk.example/q", false},
      {"https://vmrk.example/api.php", "file:///etc/passwd", false},
      {"https://vmrk.example/api.php", "ftp://vmrk.example/q", false},
      {"https://vmrk.example/api.php", "//vmrk.example/q", false},
      {"https://vmrk.example/api.php", "", false},
      {"https://vmrk.example/api.php", "https", false},
      {"http://127.0.0.1:8080/api.php", "http://127.0.0.1:8080/q", true},
      {"HTTP://127.0.0.1:8080/api.php", "http://127.0.0.1:8080/q", true},
      {"http://127.0.0.1:8080/api.php", "https://127.0.0.1:8443/q", true},
      {"http://127.0.0.1:8080/api.php", "file:///q", false},
      {"", "http://127.0.0.1/q", false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(transport_allowed(row.site, row.address), row.allowed)
        << row.site << " " << row.address;
}

}  // namespace
}  // namespace quellora::update
