/*
 * Builds the JSON index that says where each sprite lies in its picture. The text is put together
 * by hand in one string, with names escaped by JsonString and fractional values shortened by
 * FormatNumber. No state is kept and no file is written here.
 */
#include "tools/art/AtlasIndex.h"

#include <cmath>
#include <cstdio>

namespace artgen {

namespace {

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace

std::string FormatNumber(double value) {
  const double rounded = std::round(value * 10000.0) / 10000.0;
  char buffer[64];
  // Negative zero also equals 0.0 and is replaced, so "-0" is never written.
  std::snprintf(buffer, sizeof buffer, "%.4f", rounded == 0.0 ? 0.0 : rounded);
  std::string text = buffer;
  while (!text.empty() && text.back() == '0') text.pop_back();
  // The dot stops the trimming of zeros: "100.0000" shrinks to "100." and then "100", not "1".
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

std::string FormatIndexJson(std::string_view image, const std::vector<IndexEntry>& entries) {
  std::string out = "{\"image\":" + JsonString(image) + ",\"sprites\":{";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const IndexEntry& e = entries[i];
    out += i == 0 ? "\n" : ",\n";
    out += JsonString(e.name) + ":{\"x\":" + std::to_string(e.x) + ",\"y\":" + std::to_string(e.y) +
           ",\"w\":" + std::to_string(e.w) + ",\"h\":" + std::to_string(e.h) + ",\"pivotX\":" + FormatNumber(e.pivotX) +
           ",\"pivotY\":" + FormatNumber(e.pivotY) + ",\"ppu\":" + FormatNumber(e.ppu) + ",\"border\":[" +
           std::to_string(e.border[0]) + "," + std::to_string(e.border[1]) + "," + std::to_string(e.border[2]) + "," +
           std::to_string(e.border[3]) + "]}";
  }
  out += "\n}}\n";
  return out;
}

}  // namespace artgen
