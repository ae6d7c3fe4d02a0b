#include "platform/os/error_text.hpp"

#include <string>

namespace quellora::platform::os {

base::Error error_text(int code) {
  return error_text(std::error_code(code, std::system_category()));
}

base::Error error_text(const std::error_code& code) {
  return {code.message() + " (os error " + std::to_string(code.value()) + ")"};
}

}  // namespace quellora::platform::os
