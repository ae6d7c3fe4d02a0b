#pragma once
// The site's answer to an update check: the status decides, and a 2xx body other than 204
// is the release manifest. Everything here is pure, so it is tested and fuzzed directly.

#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace quellora::update {

// One package for this program's platform and form.
struct Release {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::string url;
  std::string signature;
};

// The endpoint template with {{target}}, {{arch}} and {{current_version}} filled in; the
// version is percent-encoded ("+" of a build part would read as a space in a query).
std::string fill_endpoint(std::string_view endpoint, std::string_view target, std::string_view arch,
                          std::string_view current_version);

// Reads a manifest for `platform`: `version` (a semantic version), optional text `notes` and
// `pub_date`, and `url` + `signature` from `platforms[platform]`, else from the top level.
// Any shape error is an error.
base::Result<Release> decode_manifest(std::string_view body, std::string_view platform);

// The whole check answer: 204 → no update; another 2xx → the manifest, which is an update
// only when its version is strictly newer than `current_version`; anything else fails.
// A manifest that is not newer need not name a package for this platform.
base::Result<std::optional<Release>> read_check_answer(int status, std::string_view body,
                                                       std::string_view platform,
                                                       std::string_view current_version);

}  // namespace quellora::update
