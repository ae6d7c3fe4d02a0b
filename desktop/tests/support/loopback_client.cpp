#include "support/loopback_client.hpp"

#include <array>
#include <chrono>
#include <sstream>
#include <stdexcept>

#include "support/linux_python.hpp"

namespace quellora::testing {

namespace {

using namespace std::chrono_literals;

// Python starts in well under a second; under Wine on a loaded machine it may take longer.
constexpr auto kStartLimit = 30s;
// Each command ends within the client's own 10 s read limit.
constexpr auto kReplyLimit = 30s;

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    out += kDigits[static_cast<unsigned char>(c) >> 4];
    out += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

std::string unhex(std::string_view digits) {
  std::string out;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    out += static_cast<char>(std::stoi(std::string(digits.substr(i, 2)), nullptr, 16));
  return out;
}

// Starts the client with the control port; it runs until this program closes the control
// connection, at its exit.
void start_client(std::uint16_t control_port) {
  start_linux_python(QUELLORA_LOOPBACK_CLIENT, std::to_string(control_port));
}

}  // namespace

LoopbackClient& LoopbackClient::get() {
  static LoopbackClient client;
  return client;
}

LoopbackClient::LoopbackClient() {
  auto opened = platform::os::open_loopback_listener();
  if (!opened) throw std::runtime_error(opened.error().message);
  const platform::os::LoopbackListener control = std::move(*opened);
  start_client(control.port);
  platform::os::ReadableSet newcomer;
  newcomer.add(control.socket);
  if (!newcomer.wait(kStartLimit)) throw std::runtime_error("the loopback client never called");
  control_ = platform::os::accept_connection(control.socket).value_or(platform::os::Socket());
  if (!control_) throw std::runtime_error("the loopback client went away");
}

std::string LoopbackClient::call(const std::string& command) {
  if (!platform::os::send_all(control_, command + "\n"))
    throw std::runtime_error("the loopback client is gone");
  platform::os::ReadableSet reply;
  reply.add(control_);
  std::size_t end = 0;
  while ((end = received_.find('\n')) == std::string::npos) {
    std::array<char, 65536> buffer{};
    if (!reply.wait(kReplyLimit)) throw std::runtime_error("no reply to " + command);
    const auto got = platform::os::receive(control_, buffer);
    if (!got || *got == 0) throw std::runtime_error("the loopback client is gone");
    received_.append(buffer.data(), *got);
  }
  std::string line = received_.substr(0, end);
  received_.erase(0, end + 1);
  return line;
}

std::optional<std::string> LoopbackClient::exchange(std::uint16_t port, std::string_view request,
                                                    std::string_view address) {
  const std::string reply =
      call("exchange " + std::to_string(port) + " " + std::string(address) + " " + hex(request));
  if (!reply.starts_with("answer")) return std::nullopt;
  return unhex(std::string_view(reply).substr(std::min<std::size_t>(reply.size(), 7)));
}

bool LoopbackClient::accepts(std::uint16_t port, std::string_view address) {
  return call("probe " + std::to_string(port) + " " + std::string(address)) == "yes";
}

std::optional<int> LoopbackClient::open(std::uint16_t port, std::string_view sent) {
  const std::string reply = call("open " + std::to_string(port) + " " + hex(sent));
  if (!reply.starts_with("open ")) return std::nullopt;
  return std::stoi(reply.substr(5));
}

bool LoopbackClient::send(int connection, std::string_view bytes) {
  return call("send " + std::to_string(connection) + " " + hex(bytes)) == "sent";
}

std::string LoopbackClient::answer(int connection) {
  const std::string reply = call("answer " + std::to_string(connection));
  return unhex(std::string_view(reply).substr(std::min<std::size_t>(reply.size(), 7)));
}

void LoopbackClient::close(int connection) { (void)call("close " + std::to_string(connection)); }

std::vector<std::string> LoopbackClient::listening(std::uint16_t port) {
  std::istringstream words(call("listening " + std::to_string(port)));
  std::vector<std::string> locals;
  std::string word;
  words >> word;  // "listening"
  while (words >> word) locals.push_back(word);
  return locals;
}

}  // namespace quellora::testing
