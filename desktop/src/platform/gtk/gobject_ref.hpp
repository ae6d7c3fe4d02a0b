#pragma once
// Owning holders for toolkit objects: a strong reference to a GObject, and unique_ptr
// deleters for the plain GLib allocations the backend keeps in members or passes on. A value
// that lives in one scope uses g_autoptr / g_autofree instead (GError, GVariant, GUri…).

#include <glib-object.h>

#include <memory>
#include <utility>

namespace quellora::platform::gtk {

// Holds one strong reference to a GObject (or nothing).
template <class T>
class GRef {
 public:
  GRef() = default;
  // Takes over a reference the caller already owns (a "transfer full" return value).
  static GRef adopt(T* object) {
    GRef ref;
    ref.object_ = object;
    return ref;
  }
  // Adds a reference of its own (for "transfer none" values).
  static GRef retain(T* object) {
    if (object) g_object_ref(object);
    return adopt(object);
  }
  GRef(const GRef& other) : object_(other.object_) {
    if (object_) g_object_ref(object_);
  }
  GRef(GRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GRef& operator=(GRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GRef() {
    if (object_) g_object_unref(object_);
  }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GBytesDeleter {
  void operator()(GBytes* b) const { g_bytes_unref(b); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesDeleter>;

}  // namespace quellora::platform::gtk
