#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it when the
// test ends, even when an assertion ends it early.

#include <array>
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "build_config.hpp"
#include "platform/os/random.hpp"

namespace quellora::testing {

struct TemporaryFolder {
  TemporaryFolder() : root(make()), data(root / std::string(app::build::kIdentifier)) {}
  ~TemporaryFolder() {
    std::error_code ignored;
    // A test may have locked the data folder to make writes fail.
    std::filesystem::permissions(data, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(root, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path root;
  // Where the program keeps its files inside the folder, under its identifier; not created.
  const std::filesystem::path data;

 private:
  static std::filesystem::path make() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::array<std::byte, 6> noise{};
      if (!platform::os::random_bytes(noise)) break;
      std::string name = "quellora-test-";
      for (const std::byte b : noise) name += "0123456789abcdefghijklmnopqrstuv"[int(b) % 32];
      if (std::filesystem::create_directory(base / name)) return base / name;
    }
    throw std::runtime_error("cannot make a temporary folder");
  }
};

}  // namespace quellora::testing
