/*
 * Encodes text into a square grid of dark and light modules and paints that grid as an RGBA
 * picture. Encode copies the library's symbol into a QrCode, so the library's memory is released
 * before it returns. RenderQr reads the grid through dark(), and QrModulePixelsFor gives a module
 * size to pass to it for a given space.
 */
#include "engine/qr/QrCode.h"

#include <qrencode.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/Log.h"

namespace engine {
namespace {

QRecLevel ToLibrary(QrErrorLevel level) {
  switch (level) {
    case QrErrorLevel::Low: return QR_ECLEVEL_L;
    case QrErrorLevel::Medium: return QR_ECLEVEL_M;
    case QrErrorLevel::Quartile: return QR_ECLEVEL_Q;
    case QrErrorLevel::High: return QR_ECLEVEL_H;
  }
  return QR_ECLEVEL_M;
}

}  // namespace

std::optional<QrCode> QrCode::Encode(std::string_view text, QrErrorLevel level) {
  if (text.empty()) {
    Log::Error("qr: nothing to encode");
    return std::nullopt;
  }
  // Also keeps the size well inside int, which the library call below takes.
  if (text.size() > static_cast<std::size_t>(kMaxBytesLow)) {
    Log::Error("qr: a text of " + std::to_string(text.size()) + " bytes is too long for a QR code");
    return std::nullopt;
  }
  // Cleared first, so that a failure is not explained by an error left over from an earlier call.
  errno = 0;
  std::unique_ptr<QRcode, decltype(&QRcode_free)> symbol(
      QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0,
                        ToLibrary(level)),
      &QRcode_free);
  if (!symbol) {
    // Read before the message is built, since those calls may change errno.
    const int error = errno;
    Log::Error("qr: a text of " + std::to_string(text.size()) + " bytes cannot be encoded at this level (" +
               (error == ERANGE ? std::string("too long") : std::string(std::strerror(error))) + ")");
    return std::nullopt;
  }
  const int size = symbol->width;
  std::vector<std::uint8_t> modules(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
  // The library keeps the colour in the lowest bit of each byte and other marks in the higher
  // ones.
  for (std::size_t i = 0; i < modules.size(); ++i) modules[i] = symbol->data[i] & 1u;
  return QrCode(size, std::move(modules));
}

bool QrCode::dark(int x, int y) const {
  if (x < 0 || y < 0 || x >= size_ || y >= size_) return false;
  return modules_[static_cast<std::size_t>(y) * static_cast<std::size_t>(size_) + static_cast<std::size_t>(x)] != 0;
}

QrPicture RenderQr(const QrCode& code, int modulePixels, int quietZone) {
  modulePixels = std::max(1, modulePixels);
  quietZone = std::max(0, quietZone);
  const int modules = code.size() + 2 * quietZone;
  QrPicture picture;
  picture.width = picture.height = modules * modulePixels;
  // Starts as opaque white, margin included; dark modules then overwrite just the three colour
  // bytes and leave alpha at 255.
  picture.rgba.assign(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4, 0xFF);
  for (int y = 0; y < code.size(); ++y) {
    for (int x = 0; x < code.size(); ++x) {
      if (!code.dark(x, y)) continue;
      const int left = (x + quietZone) * modulePixels;
      const int top = (y + quietZone) * modulePixels;
      for (int py = top; py < top + modulePixels; ++py) {
        std::uint8_t* row = &picture.rgba[(static_cast<std::size_t>(py) * static_cast<std::size_t>(picture.width) +
                                           static_cast<std::size_t>(left)) * 4];
        for (int px = 0; px < modulePixels; ++px) {
          row[px * 4 + 0] = 0;
          row[px * 4 + 1] = 0;
          row[px * 4 + 2] = 0;
        }
      }
    }
  }
  return picture;
}

int QrModulePixelsFor(const QrCode& code, int maxPixels, int quietZone) {
  const int modules = code.size() + 2 * std::max(0, quietZone);
  // A 21-module symbol with a margin of 4 is 29 modules wide; in 300 pixels that gives 10 per
  // module, a picture of 290.
  return std::max(1, maxPixels / std::max(1, modules));
}

}  // namespace engine
