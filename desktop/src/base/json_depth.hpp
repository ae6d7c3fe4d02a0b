#pragma once
// A bound on how deeply JSON text may nest. The JSON library copies, compares and writes
// values recursively, so a value nested a hundred thousand levels deep would exhaust the
// stack; every text the host reads from a page or a file is measured here before it is parsed.

#include <cstddef>
#include <string_view>

namespace quellora::base {

// Far beyond anything the pages or the queue file hold, far below what the stack can take.
inline constexpr std::size_t kMaxJsonDepth = 128;

// True when no array or object in `text` lies more than `limit` levels deep. Brackets inside
// strings do not count. Works on any bytes in one pass; it does not check that `text` is JSON.
bool json_depth_within(std::string_view text, std::size_t limit = kMaxJsonDepth);

}  // namespace quellora::base
