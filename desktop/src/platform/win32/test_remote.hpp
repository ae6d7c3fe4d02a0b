#pragma once
// Test builds only (QUELLORA_TEST_COMMANDS): the end-to-end tests' hand inside the running
// program, where X cannot reach. A WM_COPYDATA to the application's message window carries
// lines of UTF-8: the file the answer goes to, a command, its arguments. The commands play the
// page through the recording engine that stands in for WebView2 under Wine (`resource`,
// `key`), read its call log (`log`), and read the popup menu while it is open (`popup`).
// Answers the command's number (-1: it could not be done).

#include <windows.h>

namespace quellora::platform::win32 {

LRESULT answer_test_remote(const COPYDATASTRUCT& data);

}  // namespace quellora::platform::win32
