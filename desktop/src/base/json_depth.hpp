#pragma once
// A bound on how deeply JSON text may nest. The JSON library copies, compares and writes
// values recursively, so a value nested a hundred thousand levels deep would exhaust the
// stack; every text the host reads from a page or a file is read through `parse_json_within`,
// which never builds a value deeper than the bound. (`json_depth_within` measures text without
// reading it: the fuzz targets hold the reader to it.)

#include <cstddef>
#include <optional>
#include <string_view>

#include "base/json.hpp"

namespace quellora::base {

// Far beyond anything the pages or the queue file hold, far below what the stack can take.
inline constexpr std::size_t kMaxJsonDepth = 128;

// True when no array or object in `text` lies more than `limit` levels deep. Brackets inside
// strings do not count. Works on any bytes in one pass; it does not check that `text` is JSON.
bool json_depth_within(std::string_view text, std::size_t limit = kMaxJsonDepth);

// Parses `text` as one JSON value whose arrays and objects lie no more than `limit` levels deep,
// in one pass: the reader stops at the first level too deep, before anything below it is built.
// Nothing when `text` is not JSON or lies deeper; `too_deep` tells which.
std::optional<Json> parse_json_within(std::string_view text, bool& too_deep,
                                      std::size_t limit = kMaxJsonDepth);

}  // namespace quellora::base
