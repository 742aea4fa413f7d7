/*
 * Checks MD5 hex digests of text held in memory and of files on disk, and the comparison of two
 * digests as text. The file tests write into a fresh temporary directory that is made before each
 * of them and removed afterwards, and they use the in-memory digest as the reference for the file
 * one.
 */
#include "engine/crypto/Md5.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace engine::crypto {
namespace {

TEST(Md5, MatchesTheRfc1321TestSuite) {
  const struct {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "d46f25f9c3417c303ff53e50008a70ce"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Md5Hex(c.text), c.digest);
  }
}

TEST(Md5, HashesTheExactBytesOfUtf8TextAndEmbeddedNuls) {
  // Golden values computed independently over the same bytes.
  EXPECT_EQ(Md5Hex("lang"), "7572559ca86e781ba8fe8073a0b725c6");
  // The digest depends on the source being compiled as UTF-8, where these two characters are six
  // bytes.
  EXPECT_EQ(Md5Hex("中文"), "a7bac2239fcdcb3a067903d8077c4a07");
  // The length is given because a view built from the bare literal would stop at the NUL and hash
  // just "a".
  EXPECT_EQ(Md5Hex(std::string_view("a\0b", 3)), "70350f6027bce3713f6b76473084309b");
}

TEST(Md5, ComparesDigestsIgnoringCase) {
  EXPECT_TRUE(SameMd5Hex("d46f25f9c3417c303ff53e50008a70ce", "D495655882F9D46F63A4F23FEACB0C09"));
  EXPECT_FALSE(SameMd5Hex("d46f25f9c3417c303ff53e50008a70ce", "d44248aea83174f7ddde5bc7b0908a85"));
  // 31 digits against 32: a matching prefix is not enough.
  EXPECT_FALSE(SameMd5Hex("d46f25f9c3417c303ff53e50008a70ce", "d46f25f9c3417c303ff53e50008a70c"));
  EXPECT_TRUE(SameMd5Hex("", ""));
}

class Md5File : public ::testing::Test {
 protected:
  // mkdtemp overwrites the XXXXXX in place, so the pattern has to be a writable string, and dir_
  // may take its value only after the call.
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "md5test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(Md5File, DigestOfAFileEqualsDigestOfItsBytesAcrossChunks) {
  // Larger than the read chunk, so the digest has to carry state between reads.
  std::string content;
  // 100000 is not a multiple of MD5's 64-byte block, so the last 32 bytes also exercise the final
  // partial block.
  for (int i = 0; i < 100000; ++i) content += static_cast<char>('a' + i % 26);
  const std::filesystem::path file = dir_ / "patch.bin";
  // The temporary stream is closed at the end of this statement, so the whole content is on disk
  // before it is hashed.
  std::ofstream(file, std::ios::binary) << content;
  EXPECT_EQ(Md5HexOfFile(file), Md5Hex(content));

  const std::filesystem::path empty = dir_ / "empty";
  // Opening the stream is what creates the file; nothing is written to it.
  std::ofstream(empty, std::ios::binary).flush();
  EXPECT_EQ(Md5HexOfFile(empty), "d46f25f9c3417c303ff53e50008a70ce");
}

TEST_F(Md5File, MissingFileOrDirectoryHasNoDigest) {
  EXPECT_FALSE(Md5HexOfFile(dir_ / "missing").has_value());
  EXPECT_FALSE(Md5HexOfFile(dir_).has_value());
}

}  // namespace
}  // namespace engine::crypto
