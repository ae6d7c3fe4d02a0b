#pragma once
// The table that tools/embed_assets.py generates: every built-in asset and icon, with its path
// and mime type; gzip compressed unless the file is compressed by its own format (pictures,
// sound, fonts). The last row is all null.

#include <cstddef>

namespace quellora::embedded {

struct EmbeddedFile {
  const char* path;
  const char* mime_type;
  const unsigned char* begin;  // stored bytes
  const unsigned char* end;
  bool compressed;   // the stored bytes are gzip
  std::size_t size;  // of the file as served
};

extern const EmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;

}  // namespace quellora::embedded
