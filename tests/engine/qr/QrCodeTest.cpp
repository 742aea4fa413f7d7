// QR codes read back by a real decoder: what we encode and draw is what a phone's camera would read.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/qr/QrCode.h"
#include "engine/render/Renderer.h"
#include "engine/testing/TestHost.h"
#include "tests/engine/qr/ZbarReader.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Holds a fresh directory for one test's picture files and deletes it with them when the test's
// scope ends.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "fizz-qr-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

std::size_t CodePoints(const std::string& text) {
  std::size_t count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx, so counting the bytes that differ counts
  // characters: 小 is three bytes, E5 B0 8F, and only E5 counts.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

// 300 characters: a query with ? and &, Chinese and accented letters (UTF-8) in the values.
std::string LongUrl() {
  // This start is 80 characters and the filler is 8, so 27 copies reach 296 and four z characters
  // fill up to 300.
  std::string url = "https://fizzblast.example/feedback/form?player=小明&lang=zh-Hans&city=Zürich&note=";
  const std::string filler = "泡泡龙&x=1?";
  while (CodePoints(url) + CodePoints(filler) <= 300) url += filler;
  while (CodePoints(url) < 300) url += "z";
  return url;
}

// The checks are EXPECT because ASSERT cannot be used in a function that returns a value. After a
// failure the caller still gets whatever text was read.
std::string Decode(const QrPicture& picture, const TempDir& dir, const std::string& name) {
  const std::string file = dir.File(name);
  EXPECT_TRUE(fizz::testing::WritePgm(file, picture.width, picture.height, picture.rgba));
  fizz::testing::ZbarResult read = fizz::testing::ReadQrWithZbar(file);
  EXPECT_TRUE(read.ran) << "zbarimg is missing: install zbar-tools (scripts/setup-deps)";
  EXPECT_EQ(read.exitCode, 0) << "no code found in " << name;
  return read.text;
}

// Guards the test data itself: if an edit made the address shorter or plain ASCII, the decoding
// tests would still pass but prove less.
TEST(QrCodeTest, TheLongUrlIsThreeHundredCharactersWithQueryMarksAndUtf8) {
  const std::string url = LongUrl();
  EXPECT_EQ(CodePoints(url), 300u);
  EXPECT_NE(url.find('?'), std::string::npos);
  EXPECT_NE(url.find('&'), std::string::npos);
  EXPECT_GT(url.size(), 300u);  // multi-byte characters
}

TEST(QrCodeTest, DecodesBackToTheExactText) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string text;
    QrErrorLevel level;
  };
  const Case cases[] = {
      {"short", "A", QrErrorLevel::Medium},
      {"plain-url", "https://fizzblast.example/", QrErrorLevel::Medium},
      {"digits", "0123456789012345", QrErrorLevel::Low},
      {"query", "https://fizzblast.example/p?a=1&b=two&c=%20", QrErrorLevel::High},
      {"chinese", "扫码打开：泡泡龙 掃碼開啟", QrErrorLevel::Quartile},
      {"long-url", LongUrl(), QrErrorLevel::Medium},
  };
  for (const Case& c : cases) {
    std::optional<QrCode> code = QrCode::Encode(c.text, c.level);
    ASSERT_TRUE(code) << c.name;
    EXPECT_EQ(Decode(RenderQr(*code, 4), dir, std::string(c.name) + ".pgm"), c.text) << c.name;
  }
}

TEST(QrCodeTest, BlackModulesOnWhiteWithAQuietZone) {
  std::optional<QrCode> code = QrCode::Encode("https://fizzblast.example/");
  ASSERT_TRUE(code);
  // A version 1 symbol has 21 modules a side, and each further version adds 4.
  EXPECT_EQ(code->size(), 17 + 4 * code->version());
  const int px = 3;
  QrPicture picture = RenderQr(*code, px, 4);
  // The margin of 4 modules lies on both sides, hence the 8. A symbol of 21 modules would be (21 +
  // 8) * 3 = 87 pixels wide.
  ASSERT_EQ(picture.width, (code->size() + 8) * px);
  ASSERT_EQ(picture.height, picture.width);
  ASSERT_EQ(picture.rgba.size(), static_cast<std::size_t>(picture.width * picture.height * 4));
  // Gives the first of the pixel's four RGBA bytes, with rows stored from the top without gaps.
  auto pixel = [&](int x, int y) { return &picture.rgba[static_cast<std::size_t>(y * picture.width + x) * 4]; };
  // The margin is white all round; every pixel is pure black or pure white and opaque.
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = pixel(x, y);
      ASSERT_EQ(p[3], 255);
      ASSERT_TRUE((p[0] == 0 && p[1] == 0 && p[2] == 0) || (p[0] == 255 && p[1] == 255 && p[2] == 255));
      const bool margin = x < 4 * px || y < 4 * px || x >= picture.width - 4 * px || y >= picture.height - 4 * px;
      if (margin) {
        ASSERT_EQ(p[0], 255) << x << "," << y;
      }
    }
  }
  // The finder pattern's corner module is dark; each module is a whole px square.
  EXPECT_TRUE(code->dark(0, 0));
  // With a margin of 4 modules at 3 pixels, the first module covers pixels 12 to 14 both ways, so
  // this line and the next test its two opposite corners.
  EXPECT_EQ(pixel(4 * px, 4 * px)[0], 0);
  EXPECT_EQ(pixel(4 * px + px - 1, 4 * px + px - 1)[0], 0);
  // Positions outside the symbol count as light, so callers may ask beyond the edge.
  EXPECT_FALSE(code->dark(-1, 0));
  EXPECT_FALSE(code->dark(0, code->size()));
  // No margin at all when asked for none.
  EXPECT_EQ(RenderQr(*code, 1, 0).width, code->size());
  // The 4 spare pixels are too few to widen every module, so the result rounds down to 5. The next
  // line shows the lower limit: a width of 3 cannot hold the symbol, yet the answer is 1, not 0.
  EXPECT_EQ(QrModulePixelsFor(*code, (code->size() + 8) * 5 + 4), 5);
  EXPECT_EQ(QrModulePixelsFor(*code, 3), 1);
}

TEST(QrCodeTest, LongerTextsTakeLargerSymbols) {
  std::optional<QrCode> small = QrCode::Encode("hi");
  std::optional<QrCode> large = QrCode::Encode(LongUrl());
  ASSERT_TRUE(small && large);
  EXPECT_EQ(small->version(), 1);
  EXPECT_GT(large->version(), small->version());
}

TEST(QrCodeTest, NothingOrTooMuchGivesNoCodeAndOneError) {
  struct Case {
    const char* name;
    std::string text;
    QrErrorLevel level;
  };
  // The limit depends on the error level: the QR standard's largest symbol holds 1273 bytes at
  // level High, so 1300 is too much there although level Low would take it.
  const Case cases[] = {
      {"empty", "", QrErrorLevel::Medium},
      {"beyond the largest symbol", std::string(QrCode::kMaxBytesLow + 1, 'x'), QrErrorLevel::Low},
      {"beyond the largest symbol at level High", std::string(1300, 'x'), QrErrorLevel::High},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so the count of 1 belongs to that text alone.
    LogCapture log;
    EXPECT_FALSE(QrCode::Encode(c.text, c.level)) << c.name;
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << c.name;
  }
  // The largest text the largest symbol holds still encodes.
  EXPECT_TRUE(QrCode::Encode(std::string(QrCode::kMaxBytesLow, 'x'), QrErrorLevel::Low));
}

// The code drawn as a texture by the headless renderer, scaled and off-centre, written as a PNG frame.
TEST(QrCodeTest, ARenderedFrameWrittenAsPngReadsBack) {
  TempDir dir;
  // The host is declared before the texture, so the texture is released while the renderer still
  // exists.
  TestHost host;
  const std::string url = LongUrl();
  std::optional<QrCode> code = QrCode::Encode(url);
  ASSERT_TRUE(code);
  QrPicture picture = RenderQr(*code, 8);
  auto texture = host.renderer().CreateTexture(picture.width, picture.height, picture.rgba.data());
  ASSERT_TRUE(texture);
  // The overlay holds the texture and picture by reference and runs when a frame is drawn, so both
  // must live until the screenshot is taken. The fill comes first, or it would cover the code.
  host.renderer().AddOverlay(10, [&](Renderer& r) {
    r.FillRect({0, 0, 540, 960}, Color::Hex(0x7FD3FF));
    r.DrawTexture(*texture, {0, 0, static_cast<float>(picture.width), static_cast<float>(picture.height)},
                  {40, 200, 460, 460}, Color::White());
  });
  const std::string png = dir.File("frame.png");
  ASSERT_TRUE(host.Screenshot(png));
  fizz::testing::ZbarResult read = fizz::testing::ReadQrWithZbar(png);
  // Stops here if the reader could not start, so a missing tool is not mistaken for an unreadable
  // code.
  ASSERT_TRUE(read.ran) << "zbarimg is missing: install zbar-tools (scripts/setup-deps)";
  EXPECT_EQ(read.exitCode, 0);
  EXPECT_EQ(read.text, url);
}

}  // namespace
}  // namespace engine
