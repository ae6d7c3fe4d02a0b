// The update check's answer reader over arbitrary bodies and statuses. Whatever it accepts as
// an update must be strictly newer and name an http(s) package. The transport rule, on the
// same bytes split into a site and an address, allows only https, or http for an http site.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "update/install_form.hpp"
#include "update/release_manifest.hpp"
#include "update/semver.hpp"
#include "update/transport_rule.hpp"

using namespace quellora::update;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks the status and the form; the rest is the body.
  const int status = data[0] < 200 ? 200 : data[0] < 240 ? 204 : 200 + data[0] % 120;
  constexpr InstallForm kForms[] = {InstallForm::single_file, InstallForm::deb, InstallForm::msi};
  const auto platform = manifest_platform(kForms[data[0] % 3]);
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

  const auto cut = std::min(body.find('\n'), body.size());
  const auto site = body.substr(0, cut);
  const auto address = body.substr(std::min(cut + 1, body.size()));
  const auto lower = [](std::string_view text) {
    std::string out(text.substr(0, 6));
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  if (transport_allowed(site, address) && !lower(address).starts_with("https:") &&
      !(lower(address).starts_with("http:") && lower(site).starts_with("http:")))
    std::abort();
  return 0;
}
