#pragma once
// Decoding of host command arguments. Every command reads its named keys from the argument
// object; keys it does not name are ignored, a named key that is missing or of the wrong JSON
// type rejects the call with a text naming the argument and the command.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/json.hpp"
#include "lib/queue_file.hpp"

namespace quellora::app {

// `n`-style numbers: written as an integer (no fraction, no exponent), 0 to 4294967295.
base::Result<std::uint32_t> arg_u32(const base::Json& args, std::string_view key,
                                    std::string_view command);
// true or false only.
base::Result<bool> arg_bool(const base::Json& args, std::string_view key, std::string_view command);
// Any array, taken out of `args` as records to keep. Their strings must be valid UTF-8 so that
// whatever is kept can be written back.
base::Result<std::vector<QueuedRecord>> arg_records(base::Json& args, std::string_view key,
                                                    std::string_view command);
// An array whose elements are all strings (empty allowed).
base::Result<std::vector<std::string>> arg_strings(const base::Json& args, std::string_view key,
                                                   std::string_view command);
// A string.
base::Result<std::string> arg_string(const base::Json& args, std::string_view key,
                                     std::string_view command);

}  // namespace quellora::app
