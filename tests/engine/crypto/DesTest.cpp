#include "engine/crypto/Des.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/crypto/Hex.h"

namespace engine::crypto {
namespace {

using testing::FromHex;

struct DesVector {
  const char* name;
  const char* key;
  const char* iv;
  const char* plaintext;
  const char* ciphertext;  // without the padding block
};

const DesVector kVectors[] = {
    // FIPS 81, appendix C (CBC): "Now is the time for all ".
    {"FIPS 81 CBC", "0123456789abcdef", "1234567890abcdef",
     "4e6f77206973207468652074696d6520666f7220616c6c20",
     "e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6"},
    // The classic worked DES example; with a zero IV the first CBC block equals the ECB block.
    {"worked example, zero IV", "133457799bbcdff1", "0000000000000000", "0123456789abcdef",
     "85e813540f0ab405"},
};

TEST(Des, MatchesPublishedVectorsFollowedByOnePaddingBlock) {
  for (const DesVector& v : kVectors) {
    SCOPED_TRACE(v.name);
    const Bytes key = FromHex(v.key);
    const Bytes iv = FromHex(v.iv);
    const Bytes plain = FromHex(v.plaintext);
    const Bytes expected = FromHex(v.ciphertext);

    std::optional<Bytes> cipher = DesCbcEncrypt(plain, key, iv);
    ASSERT_TRUE(cipher.has_value());
    ASSERT_EQ(cipher->size(), expected.size() + kDesBlockSize);
    EXPECT_EQ(Bytes(cipher->begin(), cipher->begin() + static_cast<long>(expected.size())), expected);

    std::optional<Bytes> back = DesCbcDecrypt(*cipher, key, iv);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, plain);
  }
}

TEST(Des, TextFormMatchesIndependentGoldenValues) {
  // Computed independently with DES-CBC and PKCS #7 padding, key "12345678", IV "87654321".
  const struct {
    const char* text;
    const char* base64;
  } cases[] = {{"{\"a\":1}", "NMwtMnE/ZaE="}, {"12345678", "hbOtkD8LIXgv8rFleQF7FA=="}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DesEncryptToBase64(c.text, "12345678", "87654321"), c.base64);
    EXPECT_EQ(DesDecryptFromBase64(c.base64, "12345678", "87654321"), c.text);
  }
}

TEST(Des, Pkcs7RoundTripsAtEveryLengthAroundBlockBoundaries) {
  for (std::size_t size = 0; size <= 25; ++size) {
    SCOPED_TRACE(size);
    Bytes plain(size);
    for (std::size_t i = 0; i < size; ++i) plain[i] = static_cast<std::uint8_t>(0xf0 + i);
    std::optional<Bytes> cipher = DesCbcEncrypt(plain, "k3y-8byt", "iv-8byte");
    ASSERT_TRUE(cipher.has_value());
    EXPECT_EQ(cipher->size(), (size / kDesBlockSize + 1) * kDesBlockSize);
    EXPECT_EQ(DesCbcDecrypt(*cipher, "k3y-8byt", "iv-8byte"), plain);
  }
}

TEST(Des, TrailingZeroBytesSurvive) {
  const Bytes plain = {'x', 0, 0, 0};
  std::optional<Bytes> cipher = DesCbcEncrypt(plain, "k3y-8byt", "iv-8byte");
  ASSERT_TRUE(cipher.has_value());
  EXPECT_EQ(DesCbcDecrypt(*cipher, "k3y-8byt", "iv-8byte"), plain);
}

TEST(Des, RefusesWrongSizesAndWeakKeys) {
  const Bytes plain(8, 'p');
  const Bytes block(8, 'c');
  for (const std::string& key : {std::string(), std::string(7, 'k'), std::string(9, 'k'), std::string(16, 'k')}) {
    SCOPED_TRACE(key.size());
    EXPECT_FALSE(DesCbcEncrypt(plain, key, "iv-8byte").has_value());
    EXPECT_FALSE(DesCbcDecrypt(block, key, "iv-8byte").has_value());
  }
  for (const std::string& iv : {std::string(), std::string(7, 'i'), std::string(16, 'i')}) {
    SCOPED_TRACE(iv.size());
    EXPECT_FALSE(DesCbcEncrypt(plain, "k3y-8byt", iv).has_value());
    EXPECT_FALSE(DesCbcDecrypt(block, "k3y-8byt", iv).has_value());
  }
  EXPECT_FALSE(DesCbcEncrypt(plain, FromHex("0101010101010101"), "iv-8byte").has_value());
  EXPECT_FALSE(DesCbcEncrypt(plain, FromHex("fefefefefefefefe"), "iv-8byte").has_value());
}

TEST(Des, CorruptCiphertextIsRefused) {
  std::optional<Bytes> cipher = DesCbcEncrypt("{\"config\":true}", "k3y-8byt", "iv-8byte");
  ASSERT_TRUE(cipher.has_value());

  EXPECT_FALSE(DesCbcDecrypt(Bytes(), "k3y-8byt", "iv-8byte").has_value());
  EXPECT_FALSE(DesCbcDecrypt(Bytes(cipher->begin(), cipher->end() - 1), "k3y-8byt", "iv-8byte").has_value());

  // Every flip of the last byte turns the padding into something that is not valid PKCS #7, except
  // the rare flips that happen to give a valid one; at most a handful of 255 may decode.
  int accepted = 0;
  for (int flip = 1; flip < 256; ++flip) {
    Bytes damaged = *cipher;
    damaged.back() = static_cast<std::uint8_t>(damaged.back() ^ flip);
    accepted += DesCbcDecrypt(damaged, "k3y-8byt", "iv-8byte").has_value() ? 1 : 0;
  }
  EXPECT_LE(accepted, 8);

  EXPECT_FALSE(DesDecryptFromBase64("%%%%", "k3y-8byt", "iv-8byte").has_value());
  EXPECT_FALSE(DesDecryptFromBase64("", "k3y-8byt", "iv-8byte").has_value());
}

TEST(Des, PaddingBytesAreCheckedNotJustTheLastOne) {
  // Build a ciphertext whose plaintext ends in 02 03 (an invalid pad: last byte says 3, the one before 2)
  // by encrypting a whole block with a padding block appended by us, then dropping our padding block.
  Bytes plain = {'a', 'b', 'c', 'd', 'e', 0x02, 0x03, 0x03};
  std::optional<Bytes> cipher = DesCbcEncrypt(plain, "k3y-8byt", "iv-8byte");
  ASSERT_TRUE(cipher.has_value());
  cipher->resize(kDesBlockSize);  // now the last plaintext byte 0x03 is read as the padding length
  EXPECT_FALSE(DesCbcDecrypt(*cipher, "k3y-8byt", "iv-8byte").has_value());

  plain[5] = 0x03;  // 03 03 03 is valid PKCS #7
  cipher = DesCbcEncrypt(plain, "k3y-8byt", "iv-8byte");
  ASSERT_TRUE(cipher.has_value());
  cipher->resize(kDesBlockSize);
  EXPECT_EQ(DesCbcDecrypt(*cipher, "k3y-8byt", "iv-8byte"), Bytes({'a', 'b', 'c', 'd', 'e'}));
}

}  // namespace
}  // namespace engine::crypto
