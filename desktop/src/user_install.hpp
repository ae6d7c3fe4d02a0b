#pragma once
// Installs the running executable for the current user under the XDG user folders, and
// removes that install again. Needs no root; the user's data (the queue file, the window's
// stored data) is never touched.

#include <expected>
#include <filesystem>
#include <ostream>
#include <string>

#include "base/error.hpp"
#include "platform/builder.hpp"

namespace quellora::user_install {

// Where a user install lives: the executable folder (~/.local/bin) and the data folder
// ($XDG_DATA_HOME, else ~/.local/share) that holds the menu entry, icons and metainfo.
struct Places {
  std::filesystem::path bin;
  std::filesystem::path data;
};

// The current user's places, from HOME and XDG_DATA_HOME.
base::Result<Places> user_places();

// Copies `executable` to bin/quellora (a real file, replaced in one rename) and writes the
// desktop entry, whose Exec names that file, the icons and the metainfo. Running it again
// replaces the same files. Tells the user what it did on `out`.
base::Result<void> install(const Places& places, const std::filesystem::path& executable,
                           const platform::AssetResolver& assets, std::ostream& out);

// Removes the files that install() writes, when they are there.
base::Result<void> uninstall(const Places& places, std::ostream& out);

}  // namespace quellora::user_install
