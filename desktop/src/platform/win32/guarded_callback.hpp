#pragma once
// No exception crosses into the system: every window procedure and callback body runs inside
// `guarded`, which turns an escaping exception into the given fallback.

#include <utility>

namespace quellora::platform::win32 {

template <class Result, class Body>
Result guarded(Result fallback, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return fallback;
  }
}

template <class Body>
void guarded(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
  }
}

}  // namespace quellora::platform::win32
