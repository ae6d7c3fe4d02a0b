#pragma once
// Decoding of host command arguments. Every command reads its named keys from the argument
// object; keys it does not name are ignored, a named key that is missing or of the wrong JSON
// type rejects the call with a text naming the argument and the command.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/error.hpp"
#include "shell/json.hpp"

namespace quellora::app {

// `n`-style numbers: written as an integer (no fraction, no exponent), 0 to 4294967295.
shell::Result<std::uint32_t> arg_u32(const shell::Json& args, std::string_view key,
                                     std::string_view command);
// true or false only.
shell::Result<bool> arg_bool(const shell::Json& args, std::string_view key,
                             std::string_view command);
// Any array. Its strings must be valid UTF-8 so that whatever is kept can be written back.
shell::Result<const shell::Json::array_t*> arg_array(const shell::Json& args, std::string_view key,
                                                     std::string_view command);
// An array whose elements are all strings (empty allowed).
shell::Result<std::vector<std::string>> arg_strings(const shell::Json& args, std::string_view key,
                                                    std::string_view command);
// A string.
shell::Result<std::string> arg_string(const shell::Json& args, std::string_view key,
                                      std::string_view command);

}  // namespace quellora::app
