#pragma once
// Semantic versions (major.minor.patch, optional pre-release and build parts) and their
// precedence, which decides whether a release is newer than the running program.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quellora::update {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers, empty for a release
  std::string build;                     // kept as written; it never changes precedence
};

// Nothing when the text is not exactly a semantic version (no leading "v", no spaces,
// no leading zeros in numbers).
std::optional<SemVer> parse_semver(std::string_view text);

// Precedence: numbers first, then a pre-release sorts before its release, identifier by
// identifier (numbers numerically and below words, words in ASCII order, the shorter list
// first when all else is equal). Build parts are ignored.
std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b);

// True only when both are versions and `candidate` has the higher precedence.
bool is_newer(std::string_view candidate, std::string_view current);

}  // namespace quellora::update
