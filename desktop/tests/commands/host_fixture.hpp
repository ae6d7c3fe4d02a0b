#pragma once
// A fake application with a fresh data folder and the host state the startup registers.

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "lib/offline_queue.hpp"
#include "lib/shield.hpp"
#include "shell/fake/fake_application.hpp"

namespace quellora::testing {

inline std::filesystem::path make_temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quellora-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

struct Host {
  Host()
      : root(make_temp_dir()),
        data(root / "org.vmrk.quellora"),
        app(shell::AppDefinition{}, std::make_shared<shell::fake::CallLog>(), data) {
    app.attach_services_and_state();
    app.state().manage(queue);
    app.state().manage(shield);
  }
  ~Host() {
    std::error_code ignored;
    std::filesystem::permissions(data, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(root, ignored);
  }

  std::filesystem::path queue_file() const { return data / "offline_sadhna_queue.json"; }
  std::filesystem::path temp_file() const { return data / "offline_sadhna_queue.json.tmp"; }

  std::filesystem::path root;
  std::filesystem::path data;
  shell::fake::FakeApplication app;
  std::shared_ptr<app::OfflineQueue> queue = std::make_shared<app::OfflineQueue>();
  std::shared_ptr<app::Shield> shield = std::make_shared<app::Shield>();
};

// Makes the guarded value unusable the way a real failure would: an exception escaping while
// its lock is held.
template <class Holder>
void poison(Holder& holder) {
  try {
    auto access = holder.lock();
    throw std::runtime_error("failure inside");
  } catch (const std::runtime_error&) {
  }
}

}  // namespace quellora::testing
