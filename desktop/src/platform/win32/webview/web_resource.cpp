/*
 * Translates between the engine's web resource objects and the channel's own types. An incoming
 * request gives up its address, method, origin and a reader over its content stream; an answer
 * becomes a response with a memory stream, a reason text and one block of header lines. An
 * unreadable address or method is an error, while missing headers or content are accepted.
 */
#include "platform/win32/webview/web_resource.hpp"

#include <shlwapi.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/os/windows/wide_text.hpp"
#include "platform/win32/webview/engine_text.hpp"

namespace quellora::platform::win32 {
namespace {

// A status not listed gets an empty reason, which still makes a valid string for the response.
std::wstring_view reason_of(unsigned status) {
  switch (status) {
    case 200:
      return L"OK";
    case 400:
      return L"Bad Request";
    case 403:
      return L"Forbidden";
    case 404:
      return L"Not Found";
    case 405:
      return L"Method Not Allowed";
    case 413:
      return L"Payload Too Large";
    case 500:
      return L"Internal Server Error";
    default:
      return L"";
  }
}

// The engine takes the headers as one text, a line each.
std::wstring header_lines(const ChannelAnswer& answer) {
  std::string lines = "Content-Type: " + answer.content_type;
  // Each further line brings its own leading break, so the text has no trailing one. A five-byte
  // body gives a Content-Type line, then Content-Length: 5.
  lines += "\r\nContent-Length: " + std::to_string(answer.body.size());
  for (const auto& [name, value] : answer.headers) lines += "\r\n" + name + ": " + value;
  return windows::wide_of(lines);
}

}  // namespace

Result<ResourceRequest> resource_request_of(ICoreWebView2WebResourceRequest& request) {
  ResourceRequest out;
  LPWSTR text = nullptr;
  TRY(check(request.get_Uri(&text), "the request's address could not be read"));
  out.request.address = take_engine_text(text);
  TRY(check(request.get_Method(&text), "the request's method could not be read"));
  out.request.method = take_engine_text(text);

  // The origin is optional: when the headers or the header itself cannot be had, the field keeps
  // its initial value and the request still goes on.
  ComPtr<ICoreWebView2HttpRequestHeaders> headers;
  if (SUCCEEDED(request.get_Headers(headers.put())) && headers) {
    LPWSTR origin = nullptr;
    // GetHeader fails for a header the request does not carry.
    if (SUCCEEDED(headers->GetHeader(L"Origin", &origin)) && origin)
      out.request.origin = take_engine_text(origin);
    else
      (void)take_engine_text(origin);
  }

  ComPtr<IStream> content;
  if (SUCCEEDED(request.get_Content(content.put())) && content) {
    // The lambda holds its own reference to the stream, so the body can be read after this
    // function has returned.
    out.body = [content](char* buffer, std::size_t size) -> std::size_t {
      ULONG read = 0;
      // Capped at 1 GiB per call so the cast to 32 bits cannot lose anything: a size of exactly 4
      // GiB would otherwise become 0.
      const ULONG wanted = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
      const HRESULT result = content->Read(buffer, wanted, &read);
      // A failed read returns 0, so the caller cannot tell it from the end of the body.
      return FAILED(result) ? 0 : read;
    };
  } else {
    out.body = [](char*, std::size_t) -> std::size_t { return 0; };
  }
  return out;
}

Result<ComPtr<ICoreWebView2WebResourceResponse>> response_of(ICoreWebView2Environment& environment,
                                                             const ChannelAnswer& answer) {
  // SHCreateMemStream copies the bytes, so the stream does not depend on the answer's lifetime.
  auto content = ComPtr<IStream>::adopt(::SHCreateMemStream(
      reinterpret_cast<const BYTE*>(answer.body.data()), static_cast<UINT>(answer.body.size())));
  if (!content) return fail("the answer's content could not be held");
  ComPtr<ICoreWebView2WebResourceResponse> response;
  const std::wstring reason(reason_of(answer.status));
  const std::wstring headers = header_lines(answer);
  TRY(check(environment.CreateWebResourceResponse(content.get(), static_cast<int>(answer.status),
                                                  reason.c_str(), headers.c_str(), response.put()),
            "the answer could not be made"));
  return response;
}

}  // namespace quellora::platform::win32
