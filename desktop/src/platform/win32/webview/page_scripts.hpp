#pragma once
// The scripts a view runs at document start: the page side of the command channel
// (window.__SHELL__), then the window's own script; each only in the top document, which the
// engine leaves to the script (it runs them in frames too).

#include <string>
#include <string_view>

namespace quellora::platform::win32 {

std::string_view shell_bridge_js();
// The guard around each of them, embedded from top_document_only.js.
std::string_view top_document_only_js();
// `script` wrapped so that it runs in the top document only (top_document_only.js).
std::string top_document_only(std::string_view script);

}  // namespace quellora::platform::win32
