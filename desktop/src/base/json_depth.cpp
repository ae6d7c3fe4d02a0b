/*
 * Reads JSON text into a value while counting the open arrays and objects, or measures the nesting
 * without building anything. The library's parser sends its events to the builder, which answers
 * false at the first level past the limit; that ends the parse, and a flag keeps the reason for
 * the caller. The measuring function shares no state with the reader.
 */
#include "base/json_depth.hpp"

namespace quellora::base {
namespace {

// The library's own value builder, with a count of the levels open: it refuses the level past
// the limit, which ends the reading there.
class BoundedBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
 public:
  BoundedBuilder(Json& root, std::size_t limit)
      : json_sax_dom_parser(root, /*allow_exceptions_=*/false), limit_(limit) {}
  bool start_object(std::size_t elements) {
    // The count is checked first, so a container past the limit never reaches the base class.
    return open() && json_sax_dom_parser::start_object(elements);
  }
  bool start_array(std::size_t elements) {
    return open() && json_sax_dom_parser::start_array(elements);
  }
  bool end_object() {
    --depth_;
    return json_sax_dom_parser::end_object();
  }
  bool end_array() {
    --depth_;
    return json_sax_dom_parser::end_array();
  }
  bool too_deep() const { return too_deep_; }

 private:
  bool open() {
    // With a limit of 2, "[[[" counts 1, 2, 3 and stops at the third bracket.
    if (++depth_ <= limit_) return true;
    too_deep_ = true;
    return false;
  }
  std::size_t limit_;
  std::size_t depth_ = 0;
  bool too_deep_ = false;
};

}  // namespace

std::optional<Json> parse_json_within(std::string_view text, bool& too_deep, std::size_t limit) {
  Json value;
  BoundedBuilder builder(value, limit);
  const bool parsed = Json::sax_parse(text, &builder, Json::input_format_t::json, /*strict=*/true);
  too_deep = builder.too_deep();
  if (!parsed || builder.is_errored()) return std::nullopt;
  return value;
}

bool json_depth_within(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > limit) return false;
        break;
      case ']':
      case '}':
        // A stray closing bracket must not take the unsigned count below zero, where it would wrap
        // around.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace quellora::base
