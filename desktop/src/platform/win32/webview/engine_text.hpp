#pragma once
// Texts across the engine's interfaces: what it hands out is UTF-16 in memory of the COM task
// allocator (ours to free), what we hand it is UTF-16 too, and a failed call's HRESULT becomes
// an Error that says what failed.

#include <windows.h>

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace quellora::platform::win32 {

// UTF-8 of a text the engine allocated; frees it. Null is the empty text.
std::string take_engine_text(LPWSTR text);
// A copy of `text` in the COM task allocator's memory, for an out-parameter; null when memory
// runs out.
LPWSTR engine_text_copy(std::wstring_view text);

// "what: the system's text (HRESULT 0x80070002)".
Error hresult_error(std::string_view what, HRESULT result);
// Ok for success, else the error above.
Result<void> check(HRESULT result, std::string_view what);

}  // namespace quellora::platform::win32
