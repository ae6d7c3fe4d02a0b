#pragma once
// The table that tools/embed_assets.py generates: every built-in asset and icon, gzip
// compressed, with its path and mime type. The last row is all null.

#include <cstddef>

namespace quellora::embedded {

struct EmbeddedFile {
  const char* path;
  const char* mime_type;
  const unsigned char* begin;  // compressed bytes
  const unsigned char* end;
  std::size_t size;  // once decompressed
};

extern const EmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;

}  // namespace quellora::embedded
