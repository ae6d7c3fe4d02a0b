#pragma once
// The interface id of each COM interface we ask for or implement. mingw-w64 has no `__uuidof`
// for the SDK's interfaces (its MIDL_INTERFACE is a plain struct), so ids are passed by name:
// the SDK's header defines each IID_ constant itself (selectany), and this list ties them to
// their types, once.

#include <objidl.h>
#include <unknwn.h>

#include <WebView2.h>

namespace quellora::platform::win32 {

template <class Interface>
const IID& iid_of();

#define QUELLORA_COM_IID(Interface)       \
  template <>                             \
  inline const IID& iid_of<Interface>() { \
    return IID_##Interface;               \
  }

QUELLORA_COM_IID(IUnknown)
QUELLORA_COM_IID(IStream)
QUELLORA_COM_IID(ICoreWebView2)
QUELLORA_COM_IID(ICoreWebView2_2)
QUELLORA_COM_IID(ICoreWebView2_3)
QUELLORA_COM_IID(ICoreWebView2_4)
QUELLORA_COM_IID(ICoreWebView2_22)
QUELLORA_COM_IID(ICoreWebView2Controller)
QUELLORA_COM_IID(ICoreWebView2Controller2)
QUELLORA_COM_IID(ICoreWebView2Environment)
QUELLORA_COM_IID(ICoreWebView2EnvironmentOptions)
QUELLORA_COM_IID(ICoreWebView2EnvironmentOptions4)
QUELLORA_COM_IID(ICoreWebView2CustomSchemeRegistration)
QUELLORA_COM_IID(ICoreWebView2Settings)
QUELLORA_COM_IID(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler)
QUELLORA_COM_IID(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler)
QUELLORA_COM_IID(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler)
QUELLORA_COM_IID(ICoreWebView2ExecuteScriptCompletedHandler)
QUELLORA_COM_IID(ICoreWebView2NavigationStartingEventHandler)
QUELLORA_COM_IID(ICoreWebView2NavigationStartingEventArgs)
QUELLORA_COM_IID(ICoreWebView2NewWindowRequestedEventHandler)
QUELLORA_COM_IID(ICoreWebView2NewWindowRequestedEventArgs)
QUELLORA_COM_IID(ICoreWebView2DownloadStartingEventHandler)
QUELLORA_COM_IID(ICoreWebView2DownloadStartingEventArgs)
QUELLORA_COM_IID(ICoreWebView2WebResourceRequestedEventHandler)
QUELLORA_COM_IID(ICoreWebView2WebResourceRequestedEventArgs)
QUELLORA_COM_IID(ICoreWebView2WebResourceRequest)
QUELLORA_COM_IID(ICoreWebView2WebResourceResponse)
QUELLORA_COM_IID(ICoreWebView2HttpRequestHeaders)
QUELLORA_COM_IID(ICoreWebView2HttpResponseHeaders)
QUELLORA_COM_IID(ICoreWebView2ProcessFailedEventHandler)
QUELLORA_COM_IID(ICoreWebView2ProcessFailedEventArgs)
QUELLORA_COM_IID(ICoreWebView2AcceleratorKeyPressedEventHandler)
QUELLORA_COM_IID(ICoreWebView2AcceleratorKeyPressedEventArgs)

#undef QUELLORA_COM_IID

}  // namespace quellora::platform::win32
