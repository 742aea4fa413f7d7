/*
 * Checks the zip reader and writer from two sides: one kind of archive is put together field by
 * field from the format, with a checksum computed here, and the other comes out of ZipWriter and
 * goes back through ZipReader. Archive bytes go to Open, which judges the structure, and then to
 * Read, which takes a size limit and judges one entry. Failures come back as an empty result, with
 * the reason in the error string when one is passed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/archive/ZipArchive.h"

namespace engine {
namespace {

// Bit-by-bit CRC-32 with the reflected polynomial. 0u - (crc & 1u) is all ones when the low bit is
// set and zero otherwise, so the polynomial is applied without a branch. Empty data gives 0.
std::uint32_t Crc32(std::string_view data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Zip numbers are stored low byte first, so 0x1234 becomes 34 12. Bits above the lower 16 are
// dropped.
void Put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A one-entry archive written by hand from the format (stored, no compression), so the reader is
// checked against bytes our writer did not make. `crc` 0 means the right one.
std::string HandMadeZip(const std::string& name, const std::string& content, std::uint32_t crc = 0) {
  if (crc == 0) crc = Crc32(content);
  const auto size = static_cast<std::uint32_t>(content.size());
  const auto nameSize = static_cast<std::uint32_t>(name.size());
  std::string out;
  Put32(out, 0x04034b50);
  Put16(out, 20);
  Put16(out, 0);
  Put16(out, 0);  // stored
  Put16(out, 0);
  Put16(out, 0x21);
  Put32(out, crc);
  // Compressed and uncompressed size, equal because the entry is stored.
  Put32(out, size);
  Put32(out, size);
  Put16(out, nameSize);
  Put16(out, 0);
  out += name;
  out += content;
  // Offset of the central directory, which the end record has to repeat. For MainBoard with its 20
  // bytes of JSON it is 30 + 9 + 20 = 59.
  const auto central = static_cast<std::uint32_t>(out.size());
  Put32(out, 0x02014b50);
  Put16(out, 20);
  Put16(out, 20);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, 0x21);
  Put32(out, crc);
  Put32(out, size);
  Put32(out, size);
  Put16(out, nameSize);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, 0);
  Put32(out, 0);
  // Offset of the local header, 0 because the archive begins with it.
  Put32(out, 0);
  out += name;
  const auto centralSize = static_cast<std::uint32_t>(out.size()) - central;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, 1);
  Put32(out, centralSize);
  Put32(out, central);
  Put16(out, 0);
  return out;
}

TEST(ZipArchive, ReadsAnArchiveMadeByHandFromTheFormat) {
  std::string error;
  auto zip = ZipReader::Open(HandMadeZip("MainBoard", "{\"name\":\"MainBoard\"}"), &error);
  ASSERT_TRUE(zip) << error;
  EXPECT_EQ(zip->Names(), std::vector<std::string>{"MainBoard"});
  EXPECT_TRUE(zip->Contains("MainBoard"));
  EXPECT_FALSE(zip->Contains("mainboard"));
  EXPECT_EQ(zip->Read("MainBoard", 1024, &error), "{\"name\":\"MainBoard\"}");
}

TEST(ZipArchive, WritesWhatItReadsBackAndTheSameBytesEveryTime) {
  std::string big(3 << 20, 'x');
  for (std::size_t i = 0; i < big.size(); i += 977) big[i] = static_cast<char>('a' + i % 26);
  // The length is passed because the data holds zero bytes, at which a plain C string would end.
  const std::string binary("\x89PNG\r\n\x1a\n\0\0\xff", 11);
  auto make = [&] {
    ZipWriter writer;
    writer.Add("UIPrefabText", "{\"UI_MAINBOARD_TITLE\":\"泡泡\"}");
    writer.Add("logo_bg", binary);
    writer.Add("big", big);
    writer.Add("logo_bg", binary + "!");  // replaces
    return writer.Finish();
  };
  std::optional<std::string> first = make();
  ASSERT_TRUE(first);
  EXPECT_EQ(make(), first);
  EXPECT_LT(first->size(), big.size() / 10);  // deflated

  std::string error;
  auto zip = ZipReader::Open(*first, &error);
  ASSERT_TRUE(zip) << error;
  // The entry added twice appears once and keeps its first position, between the other two.
  EXPECT_EQ(zip->Names(), (std::vector<std::string>{"UIPrefabText", "logo_bg", "big"}));
  EXPECT_EQ(zip->Read("UIPrefabText", 100), "{\"UI_MAINBOARD_TITLE\":\"泡泡\"}");
  EXPECT_EQ(zip->Read("logo_bg", 100), binary + "!");
  EXPECT_EQ(zip->Read("big", big.size()), big);
}

TEST(ZipArchive, RefusesWhatIsNotAWholeArchiveWithAReason) {
  ZipWriter writer;
  writer.Add("a", std::string(5000, 'q'));
  const std::string good = *writer.Finish();
  // Ten bytes less leaves the end record incomplete, since it takes at least 22.
  std::string truncated = good.substr(0, good.size() - 10);
  std::string noise = "this is not a zip archive at all";
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {{"empty", ""}, {"noise", noise}, {"cut short", truncated}, {"half", good.substr(0, good.size() / 2)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(ZipReader::Open(c.bytes, &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(ZipArchive, AnEntryThatIsMissingDamagedOrOverTheLimitReadsAsNothing) {
  std::string error;
  // Open accepts this archive although the checksum does not fit the content; the mismatch shows
  // up when the entry is read.
  auto wrongCrc = ZipReader::Open(HandMadeZip("x", "hello world", 0x12345678), &error);
  ASSERT_TRUE(wrongCrc) << error;
  EXPECT_FALSE(wrongCrc->Read("x", 100, &error));
  EXPECT_FALSE(error.empty());

  // A small archive that inflates to 20 MB: the limit is kept while inflating.
  ZipWriter writer;
  writer.Add("bomb", std::string(20 << 20, '\0'));
  auto bomb = ZipReader::Open(*writer.Finish(), &error);
  ASSERT_TRUE(bomb) << error;
  // Emptied so that the text checked below can come only from this Read.
  error.clear();
  EXPECT_FALSE(bomb->Read("bomb", 1 << 20, &error));
  EXPECT_NE(error.find("larger than"), std::string::npos) << error;

  EXPECT_FALSE(bomb->Read("other", 100, &error));
  EXPECT_NE(error.find("no entry"), std::string::npos);
  // Six characters with a zero byte inside: a lookup that stopped at that byte would take it for
  // bomb.
  EXPECT_FALSE(bomb->Read(std::string_view("bomb\0x", 6), 100));
  EXPECT_FALSE(bomb->Contains(std::string_view("bomb\0x", 6)));
}

TEST(ZipArchive, RefusesToWriteAnEntryWithoutAName) {
  ZipWriter writer;
  writer.Add("", "x");
  std::string error;
  // Add is called without a check, so the refusal is expected here, when the archive is finished.
  EXPECT_FALSE(writer.Finish(&error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace engine
