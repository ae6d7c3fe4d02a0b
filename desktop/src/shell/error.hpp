#pragma once
// The one error type of the host: a plain text, as pages and stop messages see it.
// Toolkit errors (GError and the like) become an Error at the platform layer's edge.

#include <expected>
#include <string>
#include <utility>

namespace quellora::shell {

struct Error {
  std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected<Error>(Error{std::move(message)});
}

}  // namespace quellora::shell
