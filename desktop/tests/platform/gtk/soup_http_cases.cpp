// The updater's HTTP clients' cases over libsoup.
#include "platform/gtk/soup/soup_http.hpp"
#include "update/http_client_cases.hpp"

namespace quellora::testing {

std::unique_ptr<update::HttpClient> client_under_test(std::chrono::seconds io_timeout) {
  return platform::gtk::soup_http_client(io_timeout, "Quellora");
}

}  // namespace quellora::testing
