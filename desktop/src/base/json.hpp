#pragma once
// nlohmann::json keeps object members in a std::map, so members come out in ascending byte
// order of their names: exactly the order the host promises for everything it writes.
#include <nlohmann/json.hpp>

namespace quellora::base {
using Json = nlohmann::json;
}
namespace quellora {
using base::Json;
}
