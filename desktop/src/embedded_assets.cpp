/*
 * Serves files built into the program by looking their path up in a generated table and unpacking
 * the bytes on each request. An unknown path and data that fails to unpack both give an empty
 * result.
 */
#include "embedded_assets.hpp"

#include <zlib.h>

#include <string_view>

#include "embedded_files.hpp"

namespace quellora {
namespace {

std::optional<std::string> unpack(const embedded::EmbeddedFile& file) {
  if (!file.compressed) return std::string(file.begin, file.end);
  // Sized up front from the table, because zlib writes straight into this buffer and cannot grow
  // it.
  std::string out(file.size, '\0');
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return std::nullopt;  // gzip wrapper
  stream.next_in = const_cast<Bytef*>(file.begin);
  stream.avail_in = static_cast<uInt>(file.end - file.begin);
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&stream, Z_FINISH);
  // Reaching the stream's end is not enough: a stream shorter than the table's size would leave
  // zero bytes at the tail.
  const bool complete = status == Z_STREAM_END && stream.total_out == file.size;
  inflateEnd(&stream);
  if (!complete) return std::nullopt;
  return out;
}

}  // namespace

platform::AssetResolver embedded_assets() {
  return [](std::string_view path) -> std::optional<platform::Asset> {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    for (std::size_t i = 0; i < embedded::kEmbeddedFileCount; ++i) {
      const embedded::EmbeddedFile& file = embedded::kEmbeddedFiles[i];
      // The match is exact and case-sensitive, and an empty path is not mapped to an index page.
      if (path != file.path) continue;
      auto bytes = unpack(file);
      if (!bytes) return std::nullopt;
      return platform::Asset{file.mime_type, std::move(*bytes)};
    }
    return std::nullopt;
  };
}

}  // namespace quellora
