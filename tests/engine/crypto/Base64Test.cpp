/*
 * Checks Base64 encoding against known pairs and round trips, and pins how strict the decoder is.
 * Decoding returns an optional that is empty for malformed text; whitespace is skipped, but wrong
 * padding, foreign characters and non-canonical endings are refused.
 */
#include "engine/crypto/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace engine::crypto {
namespace {

TEST(Base64, MatchesRfc4648Vectors) {
  const struct {
    const char* data;
    const char* text;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(Base64Encode(c.data), c.text);
    std::optional<Bytes> decoded = Base64Decode(c.text);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(ToText(*decoded), c.data);
  }
}

TEST(Base64, UsesTheStandardAlphabetForHighBits) {
  // The 24 bits split into the six-bit values 62, 63, 62, 63, the two alphabet entries on which
  // the standard and URL-safe forms differ.
  const Bytes allHigh = {0xfb, 0xff, 0xbf};
  EXPECT_EQ(Base64Encode(allHigh), "+/+/");
  EXPECT_EQ(Base64Decode("+/+/"), allHigh);
}

TEST(Base64, RoundTripsEveryByteValueAtEveryTailLength) {
  Bytes data;
  for (int i = 0; i < 256; ++i) data.push_back(static_cast<std::uint8_t>(i));
  // Divided by 3, these sizes leave 1, 2, 0 and 1 bytes, so both padding lengths and the unpadded
  // case occur; 256 also covers each byte value.
  for (std::size_t size : {253u, 254u, 255u, 256u}) {
    SCOPED_TRACE(size);
    const Bytes part(data.begin(), data.begin() + static_cast<long>(size));
    const std::string text = Base64Encode(part);
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(Base64Decode(text), part);
  }
}

TEST(Base64, SkipsWhitespaceBetweenCharacters) {
  EXPECT_EQ(Base64Decode("Zm9v\n"), ToBytes("foo"));
  EXPECT_EQ(Base64Decode("Zm9v\r\nYmFy\r\n"), ToBytes("foobar"));
  // Whitespace may fall inside a group of four as well as between groups.
  EXPECT_EQ(Base64Decode(" Zm 9v\tYg== "), ToBytes("foob"));
}

TEST(Base64, RefusesInvalidInput) {
  // For "Zh==", h is 33, binary 100001, but one byte uses only the top two of those bits; the
  // final 1 is left over. The case with an embedded NUL passes its length, or the string would end
  // after "Zm".
  const std::string cases[] = {
      "Zg",          // missing padding
      "Zg=",         // half the padding
      "Zg===",       // too much padding
      "====",        // padding only
      "Zm9vY",       // one character of a group
      "Zh==",        // leftover bits a canonical encoder would have left zero
      "Zg==Zm9v",    // data after padding
      "Zm9v!",       // outside the alphabet
      "Zm-_",        // the URL-safe alphabet is not ours
      std::string("Zm\0v", 4),
      "\xff\xfe\xfd\xfc",
      "Zm9v\x80",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Base64Decode(text).has_value());
  }
}

}  // namespace
}  // namespace engine::crypto
