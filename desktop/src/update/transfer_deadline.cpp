#include "update/transfer_deadline.hpp"

#include <algorithm>

namespace quellora::update {

std::chrono::seconds package_deadline(const TransferPace& pace,
                                      std::optional<std::uint64_t> declared, std::uint64_t cap) {
  const std::uint64_t bytes = std::min(declared.value_or(cap), cap);
  const std::uint64_t rate = std::max<std::uint64_t>(pace.floor_rate, 1);
  // Rounded up: a package of a few bytes still gets a whole second beyond the grace.
  return pace.grace + std::chrono::seconds((bytes + rate - 1) / rate);
}

}  // namespace quellora::update
