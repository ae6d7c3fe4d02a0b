#pragma once
// A moment broken down into the UTC calendar.

#include <ctime>

namespace quellora::platform::os {

std::tm utc_time(std::time_t seconds);

}  // namespace quellora::platform::os
