#pragma once
// One table of cases for every backend's HTTP client of the updater: each backend's test
// program links http_client_cases.cpp and says here which client it tests.

#include <chrono>
#include <memory>

#include "update/http_client.hpp"

namespace quellora::testing {

// The client under test, each read waiting at most `io_timeout`.
std::unique_ptr<update::HttpClient> client_under_test(std::chrono::seconds io_timeout);

}  // namespace quellora::testing
