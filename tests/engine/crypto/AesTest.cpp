/*
 * Checks AES in CBC mode against published vectors, then the zero padding, the Base64 text form
 * and the inputs that are refused. Encrypting and decrypting return optionals: a bad key, IV or
 * ciphertext size gives an empty one, while a wrong key of valid size does not. The tests assert
 * that a result exists before dereferencing it, since reading an empty optional is undefined.
 * Padding is the recurring theme, because decryption removes trailing zero bytes and cannot tell
 * padding from data.
 */
#include "engine/crypto/Aes.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/crypto/Hex.h"

namespace engine::crypto {
namespace {

using testing::FromHex;

// NIST SP 800-38A, appendix F.2: the same four plaintext blocks and IV for every key size.
constexpr const char* kNistIv = "000102030405060708090a0b0c0d0e0f";
// Four blocks of 16 bytes, one per line. The last byte is not zero, so decryption, which strips
// trailing zeros, returns the text whole.
constexpr const char* kNistPlaintext =
    "6bc1bee22e409f96e93d7e117393172a"
    "ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef"
    "f69f2445df4f9b17ad2b417be66c3710";

struct NistCase {
  const char* name;
  const char* key;
  const char* ciphertext;
};

// The keys have 32, 48 and 64 hex digits, that is 16, 24 and 32 bytes.
const NistCase kNistCases[] = {
    {"F.2.1 CBC-AES128", "2b7e151628aed2a6abf7158809cf4f3c",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {"F.2.3 CBC-AES192", "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
     "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
     "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
    {"F.2.5 CBC-AES256", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

TEST(Aes, MatchesNistCbcVectorsForEveryKeySize) {
  for (const NistCase& c : kNistCases) {
    SCOPED_TRACE(c.name);
    const Bytes key = FromHex(c.key);
    const Bytes iv = FromHex(kNistIv);
    const Bytes plain = FromHex(kNistPlaintext);
    const Bytes cipher = FromHex(c.ciphertext);

    std::optional<Bytes> encrypted = AesCbcEncrypt(plain, key, iv);
    ASSERT_TRUE(encrypted.has_value());
    EXPECT_EQ(*encrypted, cipher);  // a whole-block plaintext gets no padding block

    std::optional<Bytes> decrypted = AesCbcDecrypt(cipher, key, iv);
    ASSERT_TRUE(decrypted.has_value());
    EXPECT_EQ(*decrypted, plain);
  }
}

TEST(Aes, ZeroPaddingFillsUpToTheNextBlockOnly) {
  const Bytes key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
  const Bytes iv = FromHex(kNistIv);
  // The size is rounded up to a multiple of 16: 17 bytes get 15 zeros and become 32, while 0, 16
  // and 32 stay as they are.
  const struct {
    std::size_t plainSize;
    std::size_t cipherSize;
  } cases[] = {{0, 0}, {1, 16}, {15, 16}, {16, 16}, {17, 32}, {31, 32}, {32, 32}, {33, 48}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plainSize);
    Bytes plain(c.plainSize);
    // Filled from 1 upwards so that no byte is zero; a trailing zero would be stripped and the
    // round trip would not match.
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i + 1);

    std::optional<Bytes> cipher = AesCbcEncrypt(plain, key, iv);
    ASSERT_TRUE(cipher.has_value());
    EXPECT_EQ(cipher->size(), c.cipherSize);
    std::optional<Bytes> back = AesCbcDecrypt(*cipher, key, iv);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, plain);
  }
}

TEST(Aes, PaddedBlockIsTheCipherOfTheZeroFilledBlock) {
  // The padding really is zero bytes: encrypting "hello" equals encrypting "hello" plus eleven NULs.
  const std::string key = "0123456789abcdef";
  const std::string iv = "fedcba9876543210";
  std::optional<Bytes> shortForm = AesCbcEncrypt("hello", key, iv);
  // The zeros are built with an explicit count, because a plain C string would end at the first
  // one. 5 + 11 makes exactly one block, so this form needs no padding.
  std::optional<Bytes> filledForm = AesCbcEncrypt(std::string("hello") + std::string(11, '\0'), key, iv);
  ASSERT_TRUE(shortForm && filledForm);
  EXPECT_EQ(*shortForm, *filledForm);
}

TEST(Aes, TextFormIsBase64OfTheCiphertextWithTextKeys) {
  // Golden value computed independently with AES-128-CBC over the zero-filled block.
  const std::string key = "0123456789abcdef";
  const std::string iv = "fedcba9876543210";
  // The 24 Base64 characters hold 16 bytes, the one block that "hello" fills after padding.
  EXPECT_EQ(AesEncryptToBase64("hello", key, iv), "HtsO5gRwNQBua8vlXwDMMQ==");
  EXPECT_EQ(AesDecryptFromBase64("HtsO5gRwNQBua8vlXwDMMQ==", key, iv), "hello");

  // Multi-byte characters, quotes and a newline must survive. In UTF-8 this is 29 bytes, so it
  // also goes through padding to 32.
  const std::string chinese = "你好，世界 ✓ \"quoted\"\n";
  // Text keys are used as raw bytes, so 16, 24 and 32 characters select the three key sizes.
  for (const std::string& k : {std::string(16, 'k'), std::string(24, 'k'), std::string(32, 'k')}) {
    std::optional<std::string> stored = AesEncryptToBase64(chinese, k, iv);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(AesDecryptFromBase64(*stored, k, iv), chinese);
  }
}

TEST(Aes, TrailingNulCharactersOfTheTextAreLost) {
  const std::string key = "0123456789abcdef";
  const std::string iv = "fedcba9876543210";
  // The length 4 keeps both NULs in the input. They are encrypted, but on the way back they look
  // just like the twelve padding zeros and go with them.
  std::optional<std::string> stored = AesEncryptToBase64(std::string("ab\0\0", 4), key, iv);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(AesDecryptFromBase64(*stored, key, iv), "ab");
}

TEST(Aes, RefusesWrongKeyAndIvSizes) {
  // One whole block, so it is valid both as plaintext and as ciphertext, and a refusal can only
  // come from the key or IV size.
  const Bytes plain(16, 0x41);
  const Bytes goodKey(16, 1);
  const Bytes goodIv(16, 2);
  for (std::size_t keySize : {0u, 8u, 15u, 17u, 20u, 31u, 33u, 64u}) {
    SCOPED_TRACE(keySize);
    const Bytes key(keySize, 1);
    EXPECT_FALSE(AesCbcEncrypt(plain, key, goodIv).has_value());
    EXPECT_FALSE(AesCbcDecrypt(plain, key, goodIv).has_value());
  }
  // Longer IVs are refused too, not cut down to 16 bytes.
  for (std::size_t ivSize : {0u, 8u, 15u, 17u, 32u}) {
    SCOPED_TRACE(ivSize);
    const Bytes iv(ivSize, 2);
    EXPECT_FALSE(AesCbcEncrypt(plain, goodKey, iv).has_value());
    EXPECT_FALSE(AesCbcDecrypt(plain, goodKey, iv).has_value());
  }
}

TEST(Aes, RefusesCiphertextThatIsNotWholeBlocksOrNotBase64) {
  const std::string key = "0123456789abcdef";
  const std::string iv = "fedcba9876543210";
  for (std::size_t size : {1u, 15u, 17u, 33u}) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(AesCbcDecrypt(Bytes(size, 7), key, iv).has_value());
  }
  // The text form can fail at either stage: here the exclamation mark is no Base64 character,
  // below the decoding works but the size does not fit.
  EXPECT_FALSE(AesDecryptFromBase64("not base64!", key, iv).has_value());
  EXPECT_FALSE(AesDecryptFromBase64("AAAA", key, iv).has_value());  // three bytes: not a block
}

TEST(Aes, WrongKeyDecryptsToOtherBytesWithoutFailing) {
  // Zero padding carries no check, so only the caller's reading of the text can notice a wrong key.
  const std::string iv = "fedcba9876543210";
  std::optional<Bytes> cipher = AesCbcEncrypt("secret value", "0123456789abcdef", iv);
  ASSERT_TRUE(cipher.has_value());
  // The key differs only in the case of its last letter. The call still returns a value, so
  // has_value() says nothing about whether the key was right.
  std::optional<Bytes> other = AesCbcDecrypt(*cipher, "0123456789abcdeF", iv);
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(ToText(*other), "secret value");
}

}  // namespace
}  // namespace engine::crypto
