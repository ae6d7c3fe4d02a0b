#pragma once
// The rules an update must pass, in the order the updater meets them. The backend supplies
// the transfer and the installer and asks here at each step; nothing it decides on its own
// makes a package trusted.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "update/install_form.hpp"
#include "update/minisign.hpp"
#include "update/release_manifest.hpp"

namespace quellora::update {

class UpdateRules {
 public:
  UpdateRules(PublicKey key, std::string current_version, InstallForm form)
      : key_(key), current_version_(std::move(current_version)), form_(form) {}

  InstallForm form() const { return form_; }

  // The check answer: an update only when it is strictly newer than this program and offers
  // a package for this install's form.
  base::Result<std::optional<Release>> read_check(int status, std::string_view body) const;

  // Before anything is downloaded: the signature is readable, made by our key and prehashed
  // (the legacy form signs the whole file, which would then have to be held in memory).
  base::Result<Signature> admit(std::string_view signature) const;

  // Once the package is on disk, from the bytes the file holds: the signature verifies, the
  // signed version is the offered one (an older signed release offered as new is a rollback),
  // and the package is of this install's form (`head`: its first bytes, empty when unread).
  base::Result<void> accept(const Signature& signature, const std::array<std::uint8_t, 64>& prehash,
                            std::string_view offered_version,
                            std::span<const std::byte> head) const;

 private:
  PublicKey key_;
  std::string current_version_;
  InstallForm form_;
};

}  // namespace quellora::update
