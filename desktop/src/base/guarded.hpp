#pragma once
// A value behind its own lock. If an exception escapes while the lock is held, the holder is
// marked unusable ("poisoned"): the value may be half-changed, so every later lock attempt
// fails instead of handing out that state.

#include <exception>
#include <mutex>
#include <utility>

#include "base/error.hpp"

namespace quellora::base {

inline constexpr const char* kPoisonedLock = "poisoned lock: another task failed inside";

template <class T>
class Guarded {
 public:
  // Exclusive access while alive; releases the lock when destroyed.
  class Access {
   public:
    Access(Access&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          lock_(std::move(other.lock_)),
          uncaught_(other.uncaught_) {}
    Access(const Access&) = delete;
    Access& operator=(const Access&) = delete;
    Access& operator=(Access&&) = delete;
    ~Access() {
      // More exceptions in flight than when the lock was taken: one is escaping through us.
      if (owner_ != nullptr && std::uncaught_exceptions() > uncaught_) owner_->poisoned_ = true;
    }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class Guarded;
    explicit Access(Guarded& owner)
        : owner_(&owner), lock_(owner.mutex_), uncaught_(std::uncaught_exceptions()) {}

    Guarded* owner_;
    std::unique_lock<std::mutex> lock_;
    int uncaught_;
  };

  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // Takes the lock, or fails with the poisoned-lock text when an earlier holder failed inside.
  base::Result<Access> lock() {
    Access access(*this);
    if (poisoned_) return base::fail(kPoisonedLock);
    return access;
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;  // only read and written with mutex_ held
  T value_{};
};

}  // namespace quellora::base
