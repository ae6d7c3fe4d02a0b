#pragma once
// Toolkit callbacks are C frames: an exception must never unwind through them. Every
// callback body of the backend runs through `guarded`, which swallows what escapes and
// answers the toolkit with a fallback value instead.

#include <utility>

namespace quellora::platform::gtk {

template <class R, class F>
R guarded(R fallback, F&& body) noexcept {
  try {
    return static_cast<R>(std::forward<F>(body)());
  } catch (...) {
    return fallback;
  }
}

template <class F>
void guarded(F&& body) noexcept {
  try {
    std::forward<F>(body)();
  } catch (...) {
  }
}

}  // namespace quellora::platform::gtk
