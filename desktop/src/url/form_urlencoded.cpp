/*
 * Converts between form text and name/value pairs, keeping order and duplicates. Parsing cuts the
 * raw text at its separators first and decodes each part afterwards, so an encoded "%26" or "%3D"
 * ends up inside a name or value. Serialising uses append_form_urlencoded for both halves of a
 * pair.
 */
#include "url/form_urlencoded.hpp"

#include "base/utf8.hpp"
#include "url/percent_encoding.hpp"

namespace quellora::url {
namespace {

std::string decode_component(std::string_view text) {
  std::string spaced(text);
  // Must come before percent_decode: in "a+b%2Bc" the first plus becomes a space while the decoded
  // one stays, giving "a b+c".
  for (char& c : spaced) {
    if (c == '+') c = ' ';
  }
  std::string decoded = percent_decode(spaced);
  std::string repaired;
  if (base::repair_utf8(decoded, repaired)) return repaired;
  return decoded;
}

}  // namespace

FormPairs parse_form_urlencoded(std::string_view input) {
  FormPairs pairs;
  while (!input.empty()) {
    const auto amp = input.find('&');
    const std::string_view piece = input.substr(0, amp);
    input = amp == std::string_view::npos ? std::string_view() : input.substr(amp + 1);
    if (piece.empty()) continue;
    const auto eq = piece.find('=');
    const std::string_view name = piece.substr(0, eq);
    // A piece without '=' is kept as a name with an empty value.
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    pairs.emplace_back(decode_component(name), decode_component(value));
  }
  return pairs;
}

void append_form_urlencoded(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == ' ') {
      out.push_back('+');
    } else {
      append_encoded(out, static_cast<unsigned char>(c), kFormUrlencodedSet);
    }
  }
}

std::string serialize_form_urlencoded(const FormPairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out.push_back('&');
    append_form_urlencoded(out, name);
    out.push_back('=');
    append_form_urlencoded(out, value);
  }
  return out;
}

}  // namespace quellora::url
