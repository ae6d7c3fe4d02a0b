#pragma once
// Starts one of the tests' Python helpers in a process of its own on the Linux side, also when
// the test program runs under Wine, with one argument (a control port it connects back to).

#include <string>

namespace quellora::testing {

void start_linux_python(const std::string& script, const std::string& argument);

}  // namespace quellora::testing
