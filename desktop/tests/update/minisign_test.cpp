// Minisign parsing and verification, against the published prehashed vector and against
// signatures made by the reference command-line tool with a fresh key pair.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "update/minisign.hpp"

namespace quellora::update {
namespace {

namespace fs = std::filesystem;

// The prehashed vector published with the minisign tools' verification tests; its file is
// the four bytes "test".
constexpr const char* kVectorKey =
    "untrusted comment: minisign public key E7620F1842B4E81F\n"
    "RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3\n";
constexpr const char* kVectorSignature =
    "untrusted comment: signature from minisign secret key\n"
    "RUQf6LRCGA9i559r3g7V1qNyJDApGip8MfqcadIgT9CuhV3EMhHoN1mGTkUidF/"
    "z7SrlQgXdy8ofjb7bNJJylDOocrCo8KLzZwo=\n"
    "trusted comment: timestamp:1556193335\tfile:test\n"
    "y/rUw2y8/hOUYjZU71eHp/Wo1KZ40fGy2VJEDl34XMJM+TX48Ss/17u3IvIfbVR1FkZZSNCisQbuQY+bHwhEBg==\n";

std::array<std::uint8_t, 64> prehash_of(std::string_view bytes) {
  Prehash hash;
  hash.update(std::as_bytes(std::span(bytes.data(), bytes.size())));
  return hash.finish();
}

std::string base64(std::string_view text) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 3) {
    std::uint32_t n = static_cast<std::uint8_t>(text[i]) << 16;
    if (i + 1 < text.size()) n |= static_cast<std::uint8_t>(text[i + 1]) << 8;
    if (i + 2 < text.size()) n |= static_cast<std::uint8_t>(text[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < text.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < text.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

TEST(Minisign, PublishedPrehashedVectorVerifies) {
  const auto key = parse_public_key(kVectorKey);
  const auto sig = parse_signature(kVectorSignature);
  ASSERT_TRUE(key) << key.error().message;
  ASSERT_TRUE(sig) << sig.error().message;
  EXPECT_TRUE(sig->prehashed);
  const auto trusted = verify(*key, *sig, prehash_of("test"));
  ASSERT_TRUE(trusted) << trusted.error().message;
  EXPECT_EQ(*trusted, "timestamp:1556193335\tfile:test");
  EXPECT_FALSE(verify(*key, *sig, prehash_of("tesT")));
  // Read from a file, as the updater reads a package.
  const fs::path file = fs::temp_directory_path() / "quellora-minisign-vector";
  std::ofstream(file, std::ios::binary) << "test";
  const auto from_file = verify_file(*key, *sig, file);
  fs::remove(file);
  EXPECT_TRUE(from_file) << from_file.error().message;
  EXPECT_FALSE(verify_file(*key, *sig, file));  // gone

  // The configured forms: the key file as base64, the bare key line, the signature as base64.
  EXPECT_TRUE(parse_public_key(base64(kVectorKey)));
  EXPECT_TRUE(parse_public_key("RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3"));
  EXPECT_TRUE(parse_signature(base64(kVectorSignature)));
}

TEST(Minisign, MalformedKeysAndSignaturesAreRefused) {
  for (const char* key :
       {"", "RWQ", "untrusted comment: x\n", "untrusted comment: x\nRWQf6LRC\n",
        "untrusted comment: x\nRWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3\nextra\n",
        "dW50cnVzdGVk!!"})
    EXPECT_FALSE(parse_public_key(key)) << key;
  const std::string good = kVectorSignature;
  for (const std::string& sig : {
           std::string(), good.substr(0, good.rfind("y/rU")),  // three lines
           "junk" + good,                                      // no comment line
           [&] {
             auto s = good;
             s.replace(s.find("RUQ"), 3, "RXQ");
             return s;
           }(),  // algorithm
           [&] {
             auto s = good;
             s.replace(s.find("trusted comment: t"), 17, "trusted comment:");
             return s;
           }(),
           [&] {
             auto s = good;
             s.replace(s.find("y/rU"), 4, "y/r");
             return s;
           }(),  // short global
       })
    EXPECT_FALSE(parse_signature(sig)) << sig;
}

#ifndef _WIN32  // the reference tool is the Linux program, run through the shell
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh key pair from the reference tool; every test signs its own file with it.
class MinisignTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("minisign-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    ASSERT_EQ(run("minisign -G -W -f -p pub -s sec >/dev/null"), 0) << "minisign is needed";
    std::ofstream(dir_ / "package", std::ios::binary) << std::string(300000, 'q') << "end";
    key_ = parse_public_key(base64(read(dir_ / "pub"))).value();
  }
  void TearDown() override { fs::remove_all(dir_); }

  int run(const std::string& command) {
    return std::system(("cd '" + dir_.string() + "' && " + command).c_str());
  }
  std::string sign(const std::string& extra = "") {
    EXPECT_EQ(run("minisign -S -s sec -m package -x package.sig -t 'version:1.2.0 file:package' " +
                  extra + " >/dev/null"),
              0);
    return read(dir_ / "package.sig");
  }

  fs::path dir_;
  PublicKey key_;
};

TEST_F(MinisignTool, SignatureOfTheReferenceToolVerifies) {
  const auto sig = parse_signature(sign());
  ASSERT_TRUE(sig);
  const auto trusted = verify_file(key_, *sig, dir_ / "package");
  ASSERT_TRUE(trusted) << trusted.error().message;
  EXPECT_EQ(trusted_version(*trusted), "1.2.0");
}

TEST_F(MinisignTool, EveryAlteredPartFails) {
  const auto good = parse_signature(sign()).value();
  const auto prehash = [&] {
    Prehash h;
    const auto bytes = read(dir_ / "package");
    h.update(std::as_bytes(std::span(bytes.data(), bytes.size())));
    return h.finish();
  }();
  ASSERT_TRUE(verify(key_, good, prehash));

  auto altered = [&](auto change) {
    auto sig = good;
    change(sig);
    return verify(key_, sig, prehash).has_value();
  };
  EXPECT_FALSE(altered([](Signature& s) { s.signature[5] ^= 1; }));
  EXPECT_FALSE(altered([](Signature& s) { s.global_signature[63] ^= 0x80; }));
  EXPECT_FALSE(altered([](Signature& s) { s.key_id[0] ^= 1; }));  // wrong key id
  EXPECT_FALSE(altered([](Signature& s) { s.trusted_comment = "version:9.9.9 file:package"; }));
  EXPECT_FALSE(altered([](Signature& s) { s.trusted_comment += " "; }));
  EXPECT_FALSE(altered([](Signature& s) { s.prehashed = false; }));

  auto file = read(dir_ / "package");
  file[1000] ^= 1;
  std::ofstream(dir_ / "package", std::ios::binary) << file;
  EXPECT_FALSE(verify_file(key_, good, dir_ / "package"));
}

TEST_F(MinisignTool, AnotherKeyAndTheLegacyFormAreRefused) {
  const auto legacy = parse_signature(sign("-l"));
  ASSERT_TRUE(legacy);
  EXPECT_FALSE(legacy->prehashed);
  const auto refused = verify_file(key_, *legacy, dir_ / "package");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "legacy signatures are refused");

  ASSERT_EQ(run("minisign -G -W -f -p pub2 -s sec2 >/dev/null && "
                "minisign -S -s sec2 -m package -x other.sig >/dev/null"),
            0);
  const auto other = parse_signature(read(dir_ / "other.sig"));
  ASSERT_TRUE(other);
  const auto wrong_key = verify_file(key_, *other, dir_ / "package");
  ASSERT_FALSE(wrong_key);
  EXPECT_EQ(wrong_key.error().message, "signed by another key");
}

#endif

TEST(Minisign, TrustedVersionField) {
  EXPECT_EQ(trusted_version("timestamp:1\tfile:q\tversion:1.2.0"), "1.2.0");
  EXPECT_EQ(trusted_version("version:1.2.0-rc.1+b file:q"), "1.2.0-rc.1+b");
  EXPECT_EQ(trusted_version("timestamp:1\tfile:version:1.2.0"), "");
  EXPECT_EQ(trusted_version(""), "");
}

}  // namespace
}  // namespace quellora::update
