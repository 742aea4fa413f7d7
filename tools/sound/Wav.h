#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace soundgen {

// 16-bit PCM audio; samples interleaved by channel.
struct WavData {
  int channels = 1;
  int sampleRate = 44100;
  std::vector<std::int16_t> samples;
};

// A canonical 44-byte-header RIFF/WAVE file. Float samples are clamped to [-1, 1] and rounded.
// `interleaved.size()` must be a multiple of channels.
std::vector<std::uint8_t> EncodeWav(const std::vector<float>& interleaved, int channels, int sampleRate);

// Reads 16-bit PCM WAV bytes; skips chunks other than "fmt " and "data". Anything else (another
// sample format, a truncated chunk, a missing data chunk) gives nullopt and a reason in *error.
std::optional<WavData> ParseWav(const std::vector<std::uint8_t>& bytes, std::string* error = nullptr);

}  // namespace soundgen
