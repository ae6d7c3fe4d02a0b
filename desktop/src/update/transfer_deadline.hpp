#pragma once
// How long one update request may take as a whole. The HTTP layer's own limit applies to each
// read, so a server that sends a byte just before it runs out would keep a request (and a
// download's temporary file) alive for ever; these deadlines end it whatever the pace.

#include <chrono>
#include <cstdint>
#include <optional>

namespace quellora::update {

struct TransferPace {
  // Connecting, the answer's head and slack for a slow start; the whole manifest request too.
  std::chrono::seconds grace{60};
  // The slowest download we wait for, in bytes a second (about a slow mobile link).
  std::uint64_t floor_rate = 32 * 1024;
};

// The package request's whole time: the grace plus the declared length at the floor rate, or
// `cap` bytes when no length is declared (the download can never be longer than the cap).
std::chrono::seconds package_deadline(const TransferPace& pace,
                                      std::optional<std::uint64_t> declared, std::uint64_t cap);

}  // namespace quellora::update
