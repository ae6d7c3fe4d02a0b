#include "lib/unprompted_opens.hpp"

namespace quellora::app {

bool UnpromptedOpens::admit(std::chrono::steady_clock::time_point now) {
  if (last_ && now - *last_ < kSpacing) return false;
  last_ = now;
  return true;
}

}  // namespace quellora::app
