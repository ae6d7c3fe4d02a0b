#pragma once
// The updater's HTTP on WinHTTP, asynchronous underneath: the calling worker thread waits for
// each step's completion, the check's stop, the transfer's whole-time deadline or the per-read
// limit, whichever comes first, and a stop or a deadline closes the request at once. WinHTTP
// follows no redirect itself: each one goes back to the updater, which asks the transport rule.

#include <chrono>
#include <memory>
#include <string>

#include "update/http_client.hpp"

namespace quellora::platform::win32 {

// `io_timeout` covers connecting, waiting for the answer and every read: a stalled download
// fails after this long without a byte. `user_agent` names the program to the site.
std::unique_ptr<update::HttpClient> winhttp_client(std::chrono::seconds io_timeout,
                                                   std::string user_agent);

}  // namespace quellora::platform::win32
