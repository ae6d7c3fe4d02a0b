#include "url/idna.hpp"

#include <unicode/uidna.h>

#include <array>
#include <climits>
#include <memory>

namespace quellora::url {
namespace {

struct UidnaCloser {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// One immutable UTS #46 processor for the whole program; ICU allows concurrent use of it.
const UIDNA* uts46() {
  static const std::unique_ptr<UIDNA, UidnaCloser> instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna =
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                            UIDNA_NONTRANSITIONAL_TO_UNICODE,
                        &status);
    return std::unique_ptr<UIDNA, UidnaCloser>(U_SUCCESS(status) ? idna : nullptr);
  }();
  return instance.get();
}

// CheckHyphens and VerifyDnsLength are off for URLs, so ICU's reports of these are not failures.
constexpr std::uint32_t kIgnoredErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// ASCII names are only lower-cased, whatever their "xn--" labels hold: browsers accept such
// names, and the web depends on it. Only names with non-ASCII code points go through UTS #46.
bool needs_uts46(std::string_view domain) {
  for (char c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// Entries of the current UTS #46 mapping table that differ from the Unicode 15.0 data ICU 72
// ships: applied first, so that such names map as other browsers map them.
struct NewerMapping {
  std::string_view from;
  std::string_view to;
};
constexpr NewerMapping kNewerMappings[] = {
    {"\xE1\xBA\x9E", "\xC3\x9F"},          // U+1E9E capital sharp s -> U+00DF
    {"\xE2\x86\x83", "\xE2\x86\x84"},      // U+2183 reversed C -> U+2184
    {"\xD3\x80", "\xD3\x8F"},              // U+04C0 palochka -> U+04CF
    {"\xF0\xAF\xA1\xA8", "\xE3\x9B\xBC"},  // U+2F868 compatibility ideograph -> U+36FC
    {"\xE1\xA0\x8E", ""},                  // U+180E Mongolian vowel separator: ignored
    {"\xE2\x81\xAB", ""},                  // U+206B activate symmetric swapping: ignored
};

std::string apply_newer_mappings(std::string_view domain) {
  std::string out(domain);
  for (const auto& mapping : kNewerMappings) {
    for (auto at = out.find(mapping.from); at != std::string::npos;
         at = out.find(mapping.from, at + mapping.to.size())) {
      out.replace(at, mapping.from.size(), mapping.to);
    }
  }
  return out;
}

std::expected<std::string, ParseError> run_uts46(std::string_view domain) {
  const std::string mapped = apply_newer_mappings(domain);
  domain = mapped;
  const UIDNA* idna = uts46();
  if (idna == nullptr || domain.size() > INT_MAX / 4) {
    return std::unexpected(ParseError::kInvalidDomain);
  }
  std::string out(domain.size() * 2 + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                               static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      out.assign(static_cast<std::size_t>(length) + 1, '\0');
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0) {
      return std::unexpected(ParseError::kInvalidDomain);
    }
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::unexpected(ParseError::kInvalidDomain);
}

}  // namespace

bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c < 0x20 || c == '%' || c == 0x7F;
}

std::expected<std::string, ParseError> domain_to_ascii(std::string_view domain) {
  std::string ascii;
  if (needs_uts46(domain)) {
    auto mapped = run_uts46(domain);
    if (!mapped) return mapped;
    ascii = std::move(*mapped);
  } else {
    ascii.resize(domain.size());
    for (std::size_t i = 0; i < domain.size(); ++i) ascii[i] = ascii_lower(domain[i]);
  }
  if (ascii.empty()) return std::unexpected(ParseError::kInvalidDomain);
  for (char c : ascii) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return std::unexpected(ParseError::kInvalidDomain);
    }
  }
  return ascii;
}

}  // namespace quellora::url
