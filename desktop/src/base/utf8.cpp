#include "base/utf8.hpp"

#include <vector>

#include "url/percent_encoding.hpp"

namespace quellora::base {

bool json_strings_are_utf8(const base::Json& value) {
  // Iterative, so that deeply nested values cannot exhaust the stack.
  std::vector<const base::Json*> pending{&value};
  while (!pending.empty()) {
    const base::Json* v = pending.back();
    pending.pop_back();
    if (v->is_string()) {
      if (!url::is_valid_utf8(v->get_ref<const std::string&>())) return false;
    } else if (v->is_object()) {
      for (const auto& [name, member] : v->items()) {
        if (!url::is_valid_utf8(name)) return false;
        pending.push_back(&member);
      }
    } else if (v->is_array()) {
      for (const auto& element : *v) pending.push_back(&element);
    }
  }
  return true;
}

}  // namespace quellora::base
