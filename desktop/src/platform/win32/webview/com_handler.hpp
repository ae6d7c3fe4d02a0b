#pragma once
// The engine's callbacks (completion and event handlers) as COM objects around a function.
// Every handler interface of the SDK has one method, Invoke; the function gets its arguments
// and answers its HRESULT. Nothing thrown leaves Invoke: an exception becomes E_UNEXPECTED.

#include <functional>
#include <utility>

#include "platform/win32/webview/com_object.hpp"
#include "platform/win32/webview/com_ptr.hpp"

namespace quellora::platform::win32 {

namespace detail {

template <class Method>
struct InvokeOf;
template <class Interface, class... Args>
struct InvokeOf<HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> {
  using Function = std::function<HRESULT(Args...)>;

  class Handler final : public ComObject<Interface> {
   public:
    explicit Handler(Function function) : function_(std::move(function)) {}
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
      try {
        return function_(args...);
      } catch (...) {
        return E_UNEXPECTED;
      }
    }

   private:
    Function function_;
  };
};

}  // namespace detail

template <class Interface>
using HandlerFunction = typename detail::InvokeOf<decltype(&Interface::Invoke)>::Function;

template <class Interface>
ComPtr<Interface> make_handler(HandlerFunction<Interface> function) {
  using Handler = typename detail::InvokeOf<decltype(&Interface::Invoke)>::Handler;
  return ComPtr<Interface>::adopt(new Handler(std::move(function)));
}

}  // namespace quellora::platform::win32
