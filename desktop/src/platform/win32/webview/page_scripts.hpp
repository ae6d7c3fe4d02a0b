#pragma once
// The scripts a view runs at document start belong to the top document only, and the engine
// runs them in frames too: each is wrapped in a guard.

#include <string>
#include <string_view>

namespace quellora::platform::win32 {

// The guard, embedded from top_document_only.js.
std::string_view top_document_only_js();
// `script` wrapped so that it runs in the top document only (top_document_only.js).
std::string top_document_only(std::string_view script);

}  // namespace quellora::platform::win32
