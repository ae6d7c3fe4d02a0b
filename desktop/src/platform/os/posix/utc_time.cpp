#include "platform/os/utc_time.hpp"

namespace quellora::platform::os {

std::tm utc_time(std::time_t seconds) {
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  return utc;
}

}  // namespace quellora::platform::os
