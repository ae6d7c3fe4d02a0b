#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it when the
// test ends, even when an assertion ends it early.

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "lib/config.hpp"

namespace quellora::testing {

struct TemporaryFolder {
  TemporaryFolder() : root(make()), data(root / app::app_config().identity.identifier) {}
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
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quellora-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
  }
};

}  // namespace quellora::testing
