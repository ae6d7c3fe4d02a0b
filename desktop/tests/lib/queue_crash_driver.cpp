// Runs the real queue store against a data folder the way the program does after a crash:
// load the file, acknowledge what was loaded, then stash one record after another. It prints
// "=key" for each loaded record and "." after them, then, as each call resolves, "-key"
// (acknowledged) or "+key" (stashed), so a test that kills it at any moment knows which
// changes the file must already hold.
// Usage: queue-crash-driver DATA_FOLDER FIRST_NUMBER

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "lib/offline_queue.hpp"
#include "platform/fake/fake_application.hpp"

namespace {

using quellora::base::Json;

void report(char sign, const std::string& key) {
  const std::string line = sign + key + "\n";
  // One write per line: a line either reaches the pipe whole or not at all.
  if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    std::_Exit(3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  quellora::platform::fake::FakeApplication app(
      quellora::platform::AppDefinition{}, std::make_shared<quellora::platform::fake::CallLog>(),
      std::filesystem::path(argv[1]));
  quellora::app::OfflineQueue queue;
  quellora::app::load_queue(app, queue);

  std::vector<std::string> loaded;
  if (auto records = queue.lock()) {
    for (const auto& record : **records)
      if (auto key = quellora::app::record_key(record.value)) loaded.emplace_back(*key);
  }
  for (const std::string& key : loaded) report('=', key);
  report('.', "");
  if (!quellora::app::ack_records(app, queue, loaded)) return 1;
  for (const std::string& key : loaded) report('-', key);

  const long first = std::strtol(argv[2], nullptr, 10);
  for (long i = first; i < first + 400; ++i) {
    const std::string key = "crash-record-" + std::to_string(i);
    const Json::array_t sessions{
        {{"client_session_uuid", key}, {"duration_minutes", 60}, {"note", "ॐ shanti"}}};
    if (!quellora::app::stash_records(app, queue, sessions)) return 1;
    report('+', key);
  }
  return 0;
}
