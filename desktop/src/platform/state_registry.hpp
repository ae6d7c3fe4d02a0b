#pragma once
// Host-managed state, registered once under its type and looked up by type for the rest of
// the process's life. Lookups may come from any thread.

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace quellora::platform {

class StateRegistry {
 public:
  // Registers `value` under T. Returns false (and keeps the first) when T is already managed.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    return entries_.emplace(std::type_index(typeid(T)), std::move(value)).second;
  }

  // The state registered under T, or null when none is.
  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(std::type_index(typeid(T)));
    if (it == entries_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> entries_;
};

}  // namespace quellora::platform
