#include "update/release_manifest.hpp"

#include <nlohmann/json.hpp>

#include "update/semver.hpp"

namespace quellora::update {

namespace {

using nlohmann::json;

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// A text member, or nothing when absent; an error when present with another type.
base::Result<std::optional<std::string>> text_member(const json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) return base::fail(std::string(name) + " is not a text");
  return it->get<std::string>();
}

base::Result<std::pair<std::string, std::string>> package_of(const json& object) {
  auto url = text_member(object, "url");
  auto signature = text_member(object, "signature");
  if (!url || !signature) return base::fail("url or signature has the wrong type");
  if (!*url || !*signature || (*url)->empty() || (*signature)->empty())
    return base::fail("no package for this platform");
  if (!(*url)->starts_with("https://") && !(*url)->starts_with("http://"))
    return base::fail("the package address is not http(s)");
  return std::pair{std::move(**url), std::move(**signature)};
}

}  // namespace

std::string fill_endpoint(std::string_view endpoint, std::string_view target, std::string_view arch,
                          std::string_view current_version) {
  std::string out(endpoint);
  replace_all(out, "{{target}}", percent_encode(target));
  replace_all(out, "{{arch}}", percent_encode(arch));
  replace_all(out, "{{current_version}}", percent_encode(current_version));
  return out;
}

base::Result<Release> decode_manifest(std::string_view body, std::string_view platform) {
  const json doc = json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return base::fail("the manifest is not a JSON object");

  Release release;
  auto version = text_member(doc, "version");
  if (!version || !*version || !parse_semver(**version))
    return base::fail("the manifest has no readable version");
  release.version = std::move(**version);
  for (auto [name, field] : {std::pair{"notes", &release.notes}, {"pub_date", &release.pub_date}}) {
    *field = TRY(text_member(doc, name)).value_or("");
  }

  const json* source = &doc;
  if (const auto platforms = doc.find("platforms"); platforms != doc.end()) {
    if (!platforms->is_object()) return base::fail("platforms is not an object");
    const auto entry = platforms->find(std::string(platform));
    if (entry == platforms->end() || !entry->is_object())
      return base::fail("no package for this platform");
    source = &*entry;
  }
  auto package = TRY(package_of(*source));
  release.url = std::move(package.first);
  release.signature = std::move(package.second);
  return release;
}

base::Result<std::optional<Release>> read_check_answer(int status, std::string_view body,
                                                       std::string_view platform,
                                                       std::string_view current_version) {
  if (status == 204) return std::nullopt;
  if (status < 200 || status > 299)
    return base::fail("the site answered " + std::to_string(status));

  // Read the version first: a manifest that is not newer is "no update" whatever else it lists.
  const json doc = json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return base::fail("the manifest is not a JSON object");
  const auto version = doc.find("version");
  if (version == doc.end() || !version->is_string() || !parse_semver(version->get<std::string>()))
    return base::fail("the manifest has no readable version");
  if (!is_newer(version->get<std::string>(), current_version)) return std::nullopt;

  return std::optional<Release>(TRY(decode_manifest(body, platform)));
}

}  // namespace quellora::update
