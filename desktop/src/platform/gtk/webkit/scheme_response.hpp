#pragma once
// Finishing a custom-scheme request with a status, a body and response headers.

#include <webkit2/webkit2.h>

#include <string>
#include <utility>
#include <vector>

namespace quellora::platform::gtk {

struct SchemeAnswer {
  unsigned status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

void finish(WebKitURISchemeRequest* request, SchemeAnswer answer);

}  // namespace quellora::platform::gtk
