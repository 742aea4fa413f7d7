#pragma once
// QR codes: a text encoded as a QR symbol (libqrencode) and drawn black on white with a quiet zone, as
// an RGBA picture the renderer makes a texture of (RawImage). Used for pages shown as a code to scan.
//
//   std::optional<engine::QrCode> code = engine::QrCode::Encode("https://example.com/?a=1&b=2");
//   engine::QrPicture picture = engine::RenderQr(*code, 8);   // 8 px per module, 4 modules of margin
//   auto texture = renderer.CreateTexture(picture.width, picture.height, picture.rgba.data());
//
// The text's bytes are encoded as they are (UTF-8 stays UTF-8) in byte mode, at the smallest symbol
// version that holds them. libqrencode is called only here.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace engine {

// How much of the symbol may be damaged and still read: about 7, 15, 25 and 30 %.
enum class QrErrorLevel { Low, Medium, Quartile, High };

class QrCode {
 public:
  // The largest text (in bytes) a symbol holds in byte mode at each level (version 40).
  static constexpr int kMaxBytesLow = 2953;

  // nullopt, with one error line (without the text, which may carry tokens), for an empty text or one
  // too long for the largest symbol at this level.
  static std::optional<QrCode> Encode(std::string_view text, QrErrorLevel level = QrErrorLevel::Medium);

  // Modules per side (21 for version 1, 4 more per version).
  int size() const { return size_; }
  int version() const { return (size_ - 17) / 4; }
  // True for a dark module; x to the right, y down, both 0 .. size-1 (false outside).
  bool dark(int x, int y) const;

 private:
  QrCode(int size, std::vector<std::uint8_t> modules) : size_(size), modules_(std::move(modules)) {}

  int size_ = 0;
  std::vector<std::uint8_t> modules_;  // size x size, row-major, 1 = dark
};

// A picture in RGBA8, row-major, top row first.
struct QrPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// Each module as a modulePixels square (at least 1), black (#000000) on white (#FFFFFF), with a white
// margin of quietZone modules on every side (4 is the standard's minimum; negative counts as 0).
QrPicture RenderQr(const QrCode& code, int modulePixels, int quietZone = 4);

// The largest whole number of pixels per module that keeps the picture (with its quiet zone) within
// maxPixels on a side; at least 1.
int QrModulePixelsFor(const QrCode& code, int maxPixels, int quietZone = 4);

}  // namespace engine
