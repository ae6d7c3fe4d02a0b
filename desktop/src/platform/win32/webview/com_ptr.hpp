#pragma once
// The owner of one COM reference: released when it goes, moved rather than copied unless a
// second owner is meant. `put()` hands the slot to a call that returns a new reference.

#include <unknwn.h>

#include <type_traits>
#include <utility>

#include "platform/win32/webview/com_iids.hpp"

namespace quellora::platform::win32 {

template <class Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes over a reference the caller already owns.
  static ComPtr adopt(Interface* raw) {
    ComPtr owner;
    owner.raw_ = raw;
    return owner;
  }
  // Adds a reference of its own to `raw`.
  static ComPtr share(Interface* raw) {
    if (raw) raw->AddRef();
    return adopt(raw);
  }
  ComPtr(const ComPtr& other) : raw_(other.raw_) {
    if (raw_) raw_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
  // An object of ours held as one of the interfaces it implements.
  template <class Derived>
  requires(std::is_convertible_v<Derived*, Interface*> && !std::is_same_v<Derived, Interface>)
      ComPtr(ComPtr<Derived> other)
      : raw_(other.release()) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(raw_, other.raw_);
    return *this;
  }
  ~ComPtr() { reset(); }

  void reset() {
    if (auto* raw = std::exchange(raw_, nullptr)) raw->Release();
  }
  Interface* get() const { return raw_; }
  Interface* operator->() const { return raw_; }
  Interface& operator*() const { return *raw_; }
  explicit operator bool() const { return raw_ != nullptr; }
  // The slot for a call that returns a new reference; whatever was held is released first.
  Interface** put() {
    reset();
    return &raw_;
  }
  // Hands the reference to the caller (a COM out-parameter).
  Interface* release() { return std::exchange(raw_, nullptr); }

  // Another interface of the same object; empty when the object has none.
  template <class Other>
  ComPtr<Other> query() const {
    ComPtr<Other> other;
    if (raw_) (void)raw_->QueryInterface(iid_of<Other>(), reinterpret_cast<void**>(other.put()));
    return other;
  }

 private:
  Interface* raw_ = nullptr;
};

}  // namespace quellora::platform::win32
