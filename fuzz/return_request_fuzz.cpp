// The sign-in listener's request-line matcher over arbitrary bytes from a connection. An input
// "state\0request" sets the state; otherwise a fixed 43-character state is used. Whatever
// matches must be exactly the return request for that state, and its code must be one the
// site can have issued.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lib/sign_in_return.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view state = "Q2hhbGxlbmdlLXN0YXRlLWZvci10aGUtZnV6emVyIQ";
  if (const std::size_t split = input.find('\0'); split != std::string_view::npos) {
    state = input.substr(0, split);
    input.remove_prefix(split + 1);
  }

  const auto code = quellora::app::match_return_request(input, state);
  if (!code) return 0;

  if (code->size() < 16 || code->size() > 128) std::abort();
  for (const char c : *code)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
          c == '-' || c == '_'))
      std::abort();
  // The first line is the method, one space, the exact target, then nothing or a space.
  const std::string line = "GET /google-return?code=" + *code + "&s=" + std::string(state);
  if (!input.starts_with(line)) std::abort();
  const std::string_view after = input.substr(line.size());
  if (!(after.empty() || after.front() == ' ' || after.front() == '\n' ||
        after.starts_with("\r\n") || after == "\r"))
    std::abort();
  return 0;
}
