/*
 * Checks the WAV writer and reader against each other and against fixed header bytes, then the
 * generated combo sounds. Broken files are made by damaging a valid one, so each has a single
 * fault.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/sound/Clips.h"
#include "tools/sound/Wav.h"

namespace soundgen {
namespace {

TEST(Wav, RoundTripsSamplesAndFormat) {
  const std::vector<float> samples = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f};
  const std::vector<std::uint8_t> bytes = EncodeWav(samples, 2, 22050);
  // A 44-byte header and six samples of two bytes each.
  ASSERT_EQ(bytes.size(), 44u + 12u);
  std::string error;
  const std::optional<WavData> wav = ParseWav(bytes, &error);
  ASSERT_TRUE(wav.has_value()) << error;
  EXPECT_EQ(wav->channels, 2);
  EXPECT_EQ(wav->sampleRate, 22050);
  // Samples are scaled by 32767 and rounded, so 0.5 becomes 16384; 2.0 is limited to full scale.
  const std::vector<std::int16_t> expected = {0, 16384, -16384, 32767, -32767, 32767};
  EXPECT_EQ(wav->samples, expected);
}

TEST(Wav, HeaderIsCanonical) {
  const std::vector<std::uint8_t> bytes = EncodeWav({0.25f}, 1, 44100);
  const std::string head(bytes.begin(), bytes.begin() + 16);
  // The size field counts what follows it: 36 header bytes and 2 of data make 38, or 0x26. The
  // length 16 keeps the zero bytes in the string.
  EXPECT_EQ(head, std::string("RIFF\x26\0\0\0WAVEfmt ", 16));
  EXPECT_EQ(bytes[22], 1);   // mono
  EXPECT_EQ(bytes[34], 16);  // bits per sample
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
}

TEST(Wav, RejectsBrokenFiles) {
  const std::vector<std::uint8_t> good = EncodeWav({0.1f, 0.2f}, 1, 44100);
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 1);
  std::vector<std::uint8_t> notRiff = good;
  notRiff[0] = 'X';
  std::vector<std::uint8_t> floatFormat = good;
  // Byte 20 holds the format tag, where 3 means floating-point samples.
  floatFormat[20] = 3;
  // 36 bytes end just before the header of the data chunk.
  std::vector<std::uint8_t> noData(good.begin(), good.begin() + 36);
  const std::pair<std::vector<std::uint8_t>, const char*> cases[] = {
      {{}, "empty"}, {truncated, "truncated"}, {notRiff, "not RIFF"}, {floatFormat, "float"}, {noData, "no data"}};
  for (const auto& [bytes, name] : cases) {
    std::string error;
    EXPECT_FALSE(ParseWav(bytes, &error).has_value()) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
}

// Counts upward zero crossings of the first `seconds` as a rough pitch measure.
int Crossings(const Buffer& samples, double seconds) {
  int count = 0;
  // Clips shorter than the requested time are counted to their end.
  const auto end = std::min(samples.size(), static_cast<std::size_t>(seconds * kSampleRate));
  for (std::size_t i = 1; i < end; ++i) count += samples[i - 1] < 0 && samples[i] >= 0;
  return count;
}

TEST(Clips, ComboPopsRiseInPitchAndRepeatExactly) {
  std::vector<EffectRecipe> combos;
  for (const EffectRecipe& recipe : EffectRecipes()) {
    if (recipe.path.starts_with("Audio/combo_")) combos.push_back(recipe);
  }
  ASSERT_EQ(combos.size(), 5u);
  int previous = 0;
  for (const EffectRecipe& combo : combos) {
    const Buffer first = combo.make();
    // Making the clip twice must give identical samples, so any noise in it has to be repeatable.
    EXPECT_EQ(first, combo.make()) << combo.path;
    const int crossings = Crossings(first, 0.06);
    // Relies on the recipes being listed from the lowest combo to the highest.
    EXPECT_GT(crossings, previous) << combo.path;
    previous = crossings;
  }
}

}  // namespace
}  // namespace soundgen
