#pragma once
// The updater's HTTP on libsoup 3: the blocking API on the calling worker thread, inside a
// private main context made for each transfer, so no HTTP work ever touches the UI thread's
// loop. Each transfer is one session under one cancellable that the caller's stop and the
// transfer's whole-time deadline cancel; each read waits at most `io_timeout` (the
// flow's `UpdaterLimits::read_timeout`).

#include <chrono>
#include <memory>
#include <string>

#include "update/http_client.hpp"

namespace quellora::platform::gtk {

// `user_agent` names the program to the site.
std::unique_ptr<update::HttpClient> soup_http_client(std::chrono::seconds io_timeout,
                                                     std::string user_agent);

}  // namespace quellora::platform::gtk
