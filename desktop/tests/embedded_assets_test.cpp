// The built-in assets as the program carries them: stored bytes found by path and unpacked.

#include "embedded_assets.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// A file that cannot be opened yields an empty string rather than an error, so callers have to
// rule out emptiness themselves before they compare.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedAssets, PicturesComeBackByteForByte) {
  auto icon = quellora::embedded_assets()("/icons/icon-32.png");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->mime_type, "image/png");
  const std::string original = file_bytes(QUELLORA_ICONS_DIR "/icon-32.png");
  // Without this, a wrong icon folder would show up only as a confusing byte mismatch below.
  ASSERT_FALSE(original.empty());
  EXPECT_EQ(icon->bytes, original);
}

TEST(EmbeddedAssets, CompressedPagesAreUnpacked) {
  auto page = quellora::embedded_assets()("index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->mime_type, "text/html; charset=utf-8");
  EXPECT_TRUE(page->bytes.starts_with("<!DOCTYPE html>"));
  // Looking for the closing tag as well as the opening one catches a page whose unpacking stopped
  // early.
  EXPECT_NE(page->bytes.find("</html>"), std::string::npos);
}

TEST(EmbeddedAssets, UnknownPathsFindNothing) {
  EXPECT_FALSE(quellora::embedded_assets()("no/such/file.html"));
  // An empty path gets no fallback to index.html.
  EXPECT_FALSE(quellora::embedded_assets()(""));
}

}  // namespace
