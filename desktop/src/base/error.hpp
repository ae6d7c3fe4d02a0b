#pragma once
// The one error type of the host: a plain text, as pages and stop messages see it.
// Toolkit errors (GError and the like) become an Error at the platform layer's edge.

#include <expected>
#include <string>
#include <utility>

namespace quellora::base {

struct Error {
  std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected<Error>(Error{std::move(message)});
}

namespace detail {
template <class T, class E>
T try_value(std::expected<T, E>&& result) {
  return std::move(*result);
}
template <class E>
void try_value(std::expected<void, E>&&) {}
}  // namespace detail

}  // namespace quellora::base

// The vocabulary of every floor, visible unqualified in all of the program's namespaces.
namespace quellora {
using base::Error;
using base::fail;
using base::Result;
}  // namespace quellora

// The value of a std::expected expression, or a return of its error from the calling function:
// `auto n = TRY(arg_u32(args, "n", name));` reads as one step of the happy path. The braced
// group is a GNU extension that GCC and Clang both accept; __extension__ keeps -Wpedantic quiet.
#define TRY(expression)                                                       \
  __extension__({                                                             \
    auto try_result_ = (expression);                                          \
    if (!try_result_) return std::unexpected(std::move(try_result_).error()); \
    ::quellora::base::detail::try_value(std::move(try_result_));              \
  })
