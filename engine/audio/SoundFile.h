#pragma once
// Reads what a sound file says about itself (length, rate, channels) without decoding it.
//
// The silent back end has no device to decode with, yet the game reasons about how long its clips
// last, so durations come from the file headers: WAV (PCM, float, a-law, mu-law, ADPCM) and Ogg
// (Vorbis, Opus).

#include <istream>
#include <optional>
#include <string>

namespace engine {

struct SoundFileInfo {
  float duration = 0;  // seconds
  int sampleRate = 0;
  int channels = 0;
};

// Reads the header of the stream (which must be seekable). nullopt, with the reason in error, for an
// unknown format, an unsupported encoding or a broken header. A data chunk longer than the file is
// taken as cut short: the duration covers the bytes that are there.
std::optional<SoundFileInfo> ReadSoundFileInfo(std::istream& in, std::string& error);

}  // namespace engine
