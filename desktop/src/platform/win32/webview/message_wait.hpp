#pragma once
// The engine answers its asynchronous calls through the calling thread's messages. Waiting for
// an answer runs those messages until it comes, so the callers stay synchronous. A quit
// message met on the way is put back for the loop that owns it, and ends the wait.

#include <functional>

#include "base/error.hpp"

namespace quellora::platform::win32 {

// Runs this thread's messages until `done()` holds; an error when the thread is asked to quit
// first.
Result<void> run_messages_until(const std::function<bool()>& done);

}  // namespace quellora::platform::win32
