// The updater's HTTP clients' cases over WinHTTP.
#include "platform/win32/update/winhttp_client.hpp"
#include "update/http_client_cases.hpp"

namespace quellora::testing {

std::unique_ptr<update::HttpClient> client_under_test(std::chrono::seconds io_timeout) {
  return platform::win32::winhttp_client(io_timeout, "Quellora");
}

}  // namespace quellora::testing
