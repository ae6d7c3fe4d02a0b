// The update check's answer reader over arbitrary bodies and statuses. Whatever it accepts as
// an update must be strictly newer and name an http(s) package.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/update/release_manifest.hpp"
#include "shell/update/semver.hpp"

using namespace quellora::update;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks the status and the form; the rest is the body.
  const int status = data[0] < 200 ? 200 : data[0] < 240 ? 204 : 200 + data[0] % 120;
  const auto platform = data[0] & 1 ? kDebPlatform : kSingleFilePlatform;
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);

  const auto answer = read_check_answer(status, body, platform, "1.1.0-rc.2+b1");
  if (answer && *answer) {
    const Release& release = **answer;
    if (!is_newer(release.version, "1.1.0-rc.2+b1")) std::abort();
    if (release.url.rfind("http", 0) != 0 || release.signature.empty()) std::abort();
  }
  // The version parser alone, on the same bytes: parsing is total and precedence is a strict
  // order (a version is never newer than itself).
  if (const auto v = parse_semver(body); v && compare_precedence(*v, *v) != 0) std::abort();
  (void)decode_manifest(body, platform);
  return 0;
}
