/*
 * Measures and cuts UTF-8 text by whole characters, taking each length from the lead byte.
 */
#include "engine/canvas/Utf8.h"

namespace engine::utf8 {

// The top bits give the length: 0xE4 >> 4 is 0xE, so three bytes.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;
}

std::size_t Length(std::string_view text) {
  std::size_t n = 0;
  ForEach(text, [&n](std::string_view) { ++n; });
  return n;
}

void PopBack(std::string& text) {
  if (text.empty()) return;
  std::size_t i = text.size() - 1;
  // Step back over continuation bytes (at most three) to the lead byte.
  std::size_t steps = 0;
  while (i > 0 && steps < 3 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
    --i;
    ++steps;
  }
  // When the lead byte's length disagrees with the bytes stepped over, the ending is broken and
  // only the last byte goes.
  if (SequenceLength(static_cast<unsigned char>(text[i])) != steps + 1) i = text.size() - 1;
  text.erase(i);
}

std::string Truncate(std::string_view text, std::size_t maxChars) {
  std::string out;
  std::size_t n = 0;
  ForEach(text, [&](std::string_view ch) {
    if (n++ < maxChars) out += ch;
  });
  return out;
}

}  // namespace engine::utf8
