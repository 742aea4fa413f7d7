/*
 * Feeds sound files built in memory to ReadSoundFileInfo and checks what comes back. Read wraps
 * the bytes in a stream; one table lists files that must give a length, sample rate and channel
 * count, the other files that must be refused. The error string carries the reason out of a
 * refused read, and also explains an unexpected failure in the first table.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/audio/SoundFile.h"
#include "tests/engine/audio/SoundFiles.h"

namespace engine {
namespace {

using namespace std::string_literals;
using testing::OggPage;
using testing::OpusIdPacket;
using testing::VorbisIdPacket;
using testing::WavBytes;
using testing::WavSpec;

std::optional<SoundFileInfo> Read(const std::string& bytes, std::string& error) {
  std::istringstream in(bytes);
  return ReadSoundFileInfo(in, error);
}

struct GoodCase {
  const char* what;
  std::string bytes;
  float duration;
  int rate;
  int channels;
};

TEST(SoundFile, ReadsTheLengthOfWellFormedFiles) {
  // Lengths come from the data present, not from the header's promise: "cut short" announces 8000
  // bytes but holds 4001, so 2000 whole 2-byte frames at 8000 Hz give 0.25 s. Opus subtracts the
  // pre-skip: (48312 - 312) / 48000 = 1 s.
  const GoodCase cases[] = {
      {"pcm16 mono", WavBytes({}), 0.5f, 22050, 1},
      {"pcm8 stereo", WavBytes({.channels = 2, .rate = 8000, .bits = 8, .frames = 2000}), 0.25f, 8000, 2},
      {"float32", WavBytes({.tag = 3, .rate = 48000, .bits = 32, .frames = 48000}), 1.0f, 48000, 1},
      {"chunk before fmt", WavBytes({.listChunkFirst = true}), 0.5f, 22050, 1},
      {"cut short", WavBytes({.rate = 8000, .frames = 4000, .presentBytes = 4001}), 0.25f, 8000, 1},
      {"vorbis", OggPage(0, 7, VorbisIdPacket(2, 44100)) + OggPage(88200, 7, "audio"), 2.0f, 44100, 2},
      {"vorbis, other stream last",
       OggPage(0, 7, VorbisIdPacket(1, 22050)) + OggPage(11025, 7, "a") + OggPage(999999, 8, "b"), 0.5f, 22050, 1},
      {"opus", OggPage(0, 3, OpusIdPacket(1, 312)) + OggPage(48312, 3, "audio"), 1.0f, 48000, 1},
  };
  for (const GoodCase& c : cases) {
    std::string error;
    auto info = Read(c.bytes, error);
    ASSERT_TRUE(info) << c.what << ": " << error;
    EXPECT_NEAR(info->duration, c.duration, 1e-6) << c.what;
    EXPECT_EQ(info->sampleRate, c.rate) << c.what;
    EXPECT_EQ(info->channels, c.channels) << c.what;
  }
}

struct BadCase {
  const char* what;
  std::string bytes;
  const char* reason;
};

TEST(SoundFile, RefusesBrokenFilesWithAReason) {
  // The reasons are fragments searched for inside the message, so its other wording may change.
  // Tag 0x55 is reported in decimal, as 85. A granule of all ones marks a page on which no packet
  // ends, so it gives no length.
  const BadCase cases[] = {
      {"empty", "", "too short"},
      {"garbage", "this is not a sound file at all", "not a WAV or Ogg"},
      {"riff but not wave", "RIFF\x04\0\0\0AVI LIST"s, "not a WAVE"},
      {"no fmt", WavBytes({.withFmt = false}), "no fmt chunk"},
      {"no data", WavBytes({.withData = false}), "no data chunk"},
      {"zero channels", WavBytes({.channels = 0}), "bad format"},
      {"unknown encoding", WavBytes({.tag = 0x55}), "unsupported WAV encoding 85"},
      {"ogg of another codec", OggPage(0, 1, std::string("\x80theora") + std::string(20, '\0')), "neither"},
      {"ogg without an end", OggPage(~0ull, 1, VorbisIdPacket(2, 44100)), "no final page"},
  };
  for (const BadCase& c : cases) {
    std::string error;
    EXPECT_FALSE(Read(c.bytes, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
}  // namespace engine
