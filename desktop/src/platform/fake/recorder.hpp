#pragma once
// What every fake records and how a test makes one of its operations fail.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace quellora::platform::fake {

// The calls of one fake application, in the order they were made, as short texts such as
// "main.show" or "opener.open https://x". Callable from any thread.
class CallLog {
 public:
  void add(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

// Operations that a test has made fail; each fails until it is healed.
class Faults {
 public:
  void fail(std::string operation, std::string message = "") {
    std::lock_guard lock(mutex_);
    if (message.empty()) message = operation + " failed";
    failing_[std::move(operation)] = std::move(message);
  }
  void heal(std::string_view operation) {
    std::lock_guard lock(mutex_);
    if (auto it = failing_.find(operation); it != failing_.end()) failing_.erase(it);
  }
  // The injected error for `operation`, if the test asked for one.
  std::optional<Error> check(std::string_view operation) const {
    std::lock_guard lock(mutex_);
    auto it = failing_.find(operation);
    if (it == failing_.end()) return std::nullopt;
    return Error{it->second};
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> failing_;
};

}  // namespace quellora::platform::fake
