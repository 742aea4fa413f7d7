/*
 * Converts between interleaved samples and 16-bit PCM WAV bytes held in memory. Encoding appends
 * each field low byte first, so the order of the Put calls is the file layout. Parsing walks the
 * chunks from offset 12, takes the format from "fmt " and returns at the first "data" chunk,
 * leaving whatever follows unread. The Get helpers and TagIs index directly, so ParseWav
 * establishes the lengths before calling them.
 */
#include "tools/sound/Wav.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace soundgen {

namespace {

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

std::uint32_t GetU32(const std::vector<std::uint8_t>& in, std::size_t at) {
  // Widening before the shift matters: a top byte of 0x80 or more shifted by 24 would not fit a
  // signed int.
  return static_cast<std::uint32_t>(in[at]) | static_cast<std::uint32_t>(in[at + 1]) << 8 |
         static_cast<std::uint32_t>(in[at + 2]) << 16 | static_cast<std::uint32_t>(in[at + 3]) << 24;
}

std::uint16_t GetU16(const std::vector<std::uint8_t>& in, std::size_t at) {
  return static_cast<std::uint16_t>(in[at] | in[at + 1] << 8);
}

bool TagIs(const std::vector<std::uint8_t>& in, std::size_t at, const char* tag) {
  return std::memcmp(&in[at], tag, 4) == 0;
}

std::optional<WavData> Fail(std::string* error, const char* reason) {
  if (error) *error = reason;
  return std::nullopt;
}

}  // namespace

std::vector<std::uint8_t> EncodeWav(const std::vector<float>& interleaved, int channels, int sampleRate) {
  const auto dataBytes = static_cast<std::uint32_t>(interleaved.size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // Counts everything after this field: the 44-byte header less its first 8 bytes, plus the
  // samples.
  PutU32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, 16);
  PutU16(out, 1);
  PutU16(out, static_cast<std::uint16_t>(channels));
  PutU32(out, static_cast<std::uint32_t>(sampleRate));
  PutU32(out, static_cast<std::uint32_t>(sampleRate * channels * 2));
  PutU16(out, static_cast<std::uint16_t>(channels * 2));
  PutU16(out, 16);
  PutTag(out, "data");
  PutU32(out, dataBytes);
  for (float sample : interleaved) {
    const double clamped = std::clamp(static_cast<double>(sample), -1.0, 1.0);
    // Scaling by 32767 keeps both extremes in range, so -1.0 becomes -32767, not -32768; 0.5 gives
    // 16383.5, which rounds to 16384.
    const auto value = static_cast<std::int16_t>(std::lround(clamped * 32767.0));
    PutU16(out, static_cast<std::uint16_t>(value));
  }
  return out;
}

std::optional<WavData> ParseWav(const std::vector<std::uint8_t>& bytes, std::string* error) {
  if (bytes.size() < 12 || !TagIs(bytes, 0, "RIFF") || !TagIs(bytes, 8, "WAVE")) {
    return Fail(error, "not a RIFF/WAVE file");
  }
  WavData wav;
  bool haveFormat = false;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::uint32_t size = GetU32(bytes, at + 4);
    const std::size_t body = at + 8;
    // The loop condition keeps body within bytes.size(), so this subtraction cannot wrap.
    if (size > bytes.size() - body) return Fail(error, "truncated chunk");
    if (TagIs(bytes, at, "fmt ")) {
      if (size < 16) return Fail(error, "short fmt chunk");
      if (GetU16(bytes, body) != 1 || GetU16(bytes, body + 14) != 16) return Fail(error, "not 16-bit PCM");
      wav.channels = GetU16(bytes, body + 2);
      wav.sampleRate = static_cast<int>(GetU32(bytes, body + 4));
      if (wav.channels < 1) return Fail(error, "no channels");
      haveFormat = true;
    } else if (TagIs(bytes, at, "data")) {
      if (!haveFormat) return Fail(error, "data before fmt");
      // A frame holds one 2-byte sample per channel: stereo needs multiples of 4, so 6 bytes are
      // rejected. The earlier channel check keeps the divisor nonzero.
      if (size % (2u * static_cast<unsigned>(wav.channels)) != 0) return Fail(error, "partial sample frame");
      wav.samples.resize(size / 2);
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(wav.samples.data(), &bytes[body], size);
      } else {
        for (std::size_t i = 0; i < wav.samples.size(); ++i) {
          wav.samples[i] = static_cast<std::int16_t>(GetU16(bytes, body + 2 * i));
        }
      }
      return wav;
    }
    // Odd-sized chunks are followed by a pad byte that size leaves out: a 5-byte body at 20 puts
    // the next chunk at 26.
    at = body + size + (size & 1u);
  }
  return Fail(error, "no data chunk");
}

}  // namespace soundgen
