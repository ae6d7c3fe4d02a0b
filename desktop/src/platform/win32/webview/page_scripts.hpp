#pragma once
// The scripts a view runs at document start (the page side of the command channel, then the
// window's own script) run in the top document only: the engine runs them in frames too, so
// each is wrapped in a guard.

#include <string>
#include <string_view>

namespace quellora::platform::win32 {

// The guard, embedded from top_document_only.js.
std::string_view top_document_only_js();
// `script` wrapped so that it runs in the top document only (top_document_only.js).
std::string top_document_only(std::string_view script);

}  // namespace quellora::platform::win32
