#pragma once
// A COM object of our own: one reference count, QueryInterface over the interfaces it lists,
// deleted with its last reference. `Base` is what the class derives from (the interfaces
// themselves, or a stand-in that already implements them); `Interfaces` are the ids it answers.
// Made with `make_com<T>(...)`, which hands out the first reference.

#include <unknwn.h>

#include <atomic>
#include <tuple>
#include <utility>

#include "platform/win32/webview/com_iids.hpp"
#include "platform/win32/webview/com_ptr.hpp"

namespace quellora::platform::win32 {

template <class Base, class... Interfaces>
class ComObjectOn : public Base {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == iid_of<IUnknown>()) {
      *out = static_cast<IUnknown*>(static_cast<First*>(this));
    } else {
      ((*out == nullptr && iid == iid_of<Interfaces>()
            ? (void)(*out = static_cast<Interfaces*>(this))
            : (void)0),
       ...);
    }
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObjectOn() = default;

 private:
  using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
  std::atomic<ULONG> references_{1};
};

// Several interfaces implemented directly.
template <class... Interfaces>
struct ComBases : Interfaces... {};

template <class... Interfaces>
using ComObject = ComObjectOn<ComBases<Interfaces...>, Interfaces...>;

template <class T, class... Args>
ComPtr<T> make_com(Args&&... args) {
  return ComPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

}  // namespace quellora::platform::win32
