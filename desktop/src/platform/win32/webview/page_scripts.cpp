/*
 * Splices a script into the embedded guard text where its marker stands, keeping the guard's text
 * before and after it.
 */
#include "platform/win32/webview/page_scripts.hpp"

namespace quellora::platform::win32 {

std::string top_document_only(std::string_view script) {
  constexpr std::string_view kPlace = "//@SCRIPT@";
  const std::string_view guard = top_document_only_js();
  const auto at = guard.find(kPlace);
  std::string wrapped(guard.substr(0, at));
  wrapped += script;
  wrapped += guard.substr(at + kPlace.size());
  return wrapped;
}

}  // namespace quellora::platform::win32
