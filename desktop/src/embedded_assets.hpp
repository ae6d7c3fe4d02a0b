#pragma once
// The built-in assets and icons carried inside the program, decompressed on demand.

#include "platform/builder.hpp"

namespace quellora {

// Looks a file up by its path ("index.html", "vendor/js/x.js", "icons/icon-32.png"; a leading
// "/" is ignored) and returns it decompressed, or nothing for an unknown path.
platform::AssetResolver embedded_assets();

}  // namespace quellora
