#pragma once
// What the updater needs of HTTP, and all it takes from a backend for the network: one GET of
// an address at a time, its answer's head and its body in pieces. Redirects are never followed
// here (the updater follows them one by one, asking the transport rule at each), and nothing
// is decided: every status, length and byte goes back to the updater as it came.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace quellora::update {

// One answer, its head read. Closing it (destroying it) ends the use of its connection.
class HttpAnswer {
 public:
  virtual ~HttpAnswer() = default;
  virtual int status() const = 0;
  // The Location of the answer, resolved against the address that answered; empty when there
  // is none or it does not read as an address.
  virtual std::string redirect_target() const = 0;
  // The body's length as the head declares it, when it does.
  virtual std::optional<std::uint64_t> declared_length() const = 0;
  // Reads the next piece of the body into `into`: its size, 0 at the end. Fails when the
  // connection breaks, a read waits longer than the backend's own per-read limit, or the
  // transfer is cancelled.
  virtual base::Result<std::size_t> read(std::span<std::byte> into) = 0;
};

// One whole transfer: the GETs of an address and its redirects, and the reading of the last
// answer. It is cancelled, whatever it is doing, when its stop is requested or its deadline
// passes; answers it gave must be closed before it ends.
class HttpTransfer {
 public:
  virtual ~HttpTransfer() = default;
  // Sends `GET url` with `Accept: accept` and waits for the answer's head. Fails when the
  // address is not a URL or no answer came.
  virtual base::Result<std::unique_ptr<HttpAnswer>> get(const std::string& url,
                                                        std::string_view accept) = 0;
  // The transfer may now take `limit` in all, counted from its start.
  virtual void set_limit(std::chrono::steady_clock::duration limit) = 0;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // A transfer cancelled by `stop` and by `limit` from now, whichever comes first. Made, used
  // and ended on the calling thread.
  virtual std::unique_ptr<HttpTransfer> transfer(std::stop_token stop,
                                                 std::chrono::steady_clock::duration limit) = 0;
};

}  // namespace quellora::update
