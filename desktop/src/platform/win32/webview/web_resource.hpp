#pragma once
// A request to one of our schemes, as the engine's WebResourceRequested reports it, becomes a
// ChannelRequest (the Origin header is the engine's: a page cannot set it) with a reader of
// its body; the channel's ChannelAnswer becomes the engine's response, its headers written
// out whole (the content security policy among them).

#include <WebView2.h>
#include "base/error.hpp"
#include "platform/channel.hpp"
#include "platform/win32/webview/com_ptr.hpp"

namespace quellora::platform::win32 {

struct ResourceRequest {
  ChannelRequest request;
  BodyReader body;  // reads the request's content stream; nothing when it has none
};

Result<ResourceRequest> resource_request_of(ICoreWebView2WebResourceRequest& request);

Result<ComPtr<ICoreWebView2WebResourceResponse>> response_of(ICoreWebView2Environment& environment,
                                                             const ChannelAnswer& answer);

}  // namespace quellora::platform::win32
