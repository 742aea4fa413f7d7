#pragma once
// UTF-8 helpers for text editing: the interface counts and deletes whole characters (code points),
// so a Backspace never leaves half of a Chinese character behind.

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::utf8 {

// Number of code points; a broken sequence counts one per byte.
std::size_t Length(std::string_view text);
// Removes the last code point (nothing on an empty string).
void PopBack(std::string& text);
// The first maxChars code points of text.
std::string Truncate(std::string_view text, std::size_t maxChars);
// Calls fn(std::string_view character) for each code point.
template <class Fn>
void ForEach(std::string_view text, Fn&& fn);
// Byte length of the sequence that starts with lead (1 for a broken lead byte).
std::size_t SequenceLength(unsigned char lead);

template <class Fn>
void ForEach(std::string_view text, Fn&& fn) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t len = SequenceLength(static_cast<unsigned char>(text[i]));
    if (i + len > text.size()) len = text.size() - i;
    fn(text.substr(i, len));
    i += len;
  }
}

}  // namespace engine::utf8
