/*
 * Checks HmacSha256 against known triples of key, data and MAC, comparing the results as
 * lower-case hex text so that a mismatch prints readably.
 */
#include "engine/crypto/Hmac.h"

#include <gtest/gtest.h>

#include <string>

namespace engine::crypto {
namespace {

// The high half comes first and zeros are kept, so 0x0b becomes "0b" and 32 bytes always give 64
// characters.
std::string Hex(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0f]);
  }
  return text;
}

// Keys of 4 and 20 bytes fit in SHA-256's 64-byte block; the 131-byte key does not, and HMAC has
// to hash it first.
TEST(HmacSha256, MatchesTheRfc4231TestCases) {
  const struct {
    const char* name;
    Bytes key;
    Bytes data;
    const char* mac;
  } cases[] = {
      {"1", Bytes(20, 0x0b), ToBytes("Hi There"), "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"2", ToBytes("Jefe"), ToBytes("what do ya want for nothing?"),
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"3", Bytes(20, 0xaa), Bytes(50, 0xdd), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"6 (key longer than a block)", Bytes(131, 0xaa), ToBytes("Test Using Larger Than Block-Size Key - Hash Key First"),
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(HmacSha256(c.key, c.data)), c.mac) << c.name;
  }
}

}  // namespace
}  // namespace engine::crypto
