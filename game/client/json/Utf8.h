#pragma once
// UTF-8 helpers shared by the reader and the writer.

#include <cstddef>
#include <string>
#include <string_view>

namespace ZynPlugin::Data::Json {

// Decodes the well-formed UTF-8 sequence starting at text[pos] into codePoint and returns its length;
// returns 0 (codePoint untouched) for a malformed, overlong, surrogate or truncated sequence.
std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t& codePoint);

// Appends the UTF-8 form of a code point (at most U+10FFFF, not a surrogate).
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace ZynPlugin::Data::Json
