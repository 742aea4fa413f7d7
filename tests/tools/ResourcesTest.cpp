// Checks what the build assembled in the resources folder: every clip of the catalogue and every
// atlas the game loads, with the levels and sizes the game expects.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "tools/sound/Catalogue.h"
#include "tools/sound/Wav.h"

namespace fs = std::filesystem;

namespace {

// Gives an empty path when the variable is not set, which SetUp turns into a failure.
fs::path Resources() {
  const char* dir = std::getenv("FIZZ_RESOURCES");
  return dir ? fs::path(dir) : fs::path();
}

// Reads at most `limit` bytes of the file in one go; empty when it cannot be read.
std::vector<std::uint8_t> ReadBytes(const fs::path& path, std::size_t limit = SIZE_MAX) {
  std::error_code error;
  // With the error code argument a missing file is reported instead of thrown.
  const auto size = static_cast<std::size_t>(fs::file_size(path, error));
  if (error) return {};
  std::vector<std::uint8_t> bytes(std::min(size, limit));
  std::ifstream file(path, std::ios::binary);
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A read that ends early sets the fail state, so a caller gets all the bytes asked for or none.
  if (!file) return {};
  return bytes;
}

// Converts a share of full scale to decibels: 1.0 gives 0 and 0.5 about -6. Silence gets the floor
// -200, because the logarithm of zero is minus infinity.
double Db(double linear) { return linear > 0 ? 20 * std::log10(linear) : -200; }

struct Levels {
  double peakDb = -200;
  double rmsDb = -200;
  double rmsStep = 0;  // RMS of the sample-to-sample steps, in 16-bit units
};

// One pass over a channel; raw pointers keep it quick in sanitized Debug builds.
Levels ChannelLevels(const soundgen::WavData& wav, int channel) {
  // Samples of the channels alternate, so starting at the channel's number and advancing by the
  // channel count stays in one channel: channel 1 of a stereo clip reads samples 1, 3, 5. The
  // channel count must not be zero.
  const std::int16_t* s = wav.samples.data() + channel;
  const std::size_t frames = wav.samples.size() / static_cast<std::size_t>(wav.channels);
  const auto stride = static_cast<std::size_t>(wav.channels);
  int peak = 0;
  double sum = 0;
  double stepSum = 0;
  // Starting from the first sample makes the first step 0, so a clip that begins away from zero
  // does not count as a jump.
  int previous = frames > 0 ? s[0] : 0;
  for (std::size_t f = 0; f < frames; ++f) {
    const int v = s[f * stride];
    peak = std::max(peak, std::abs(v));
    sum += static_cast<double>(v) * v;
    stepSum += static_cast<double>(v - previous) * (v - previous);
    previous = v;
  }
  // At least 1, so an empty channel gives silence instead of a division by zero.
  const double count = static_cast<double>(std::max<std::size_t>(1, frames));
  return {Db(peak / 32768.0), Db(std::sqrt(sum / count) / 32768.0), std::sqrt(stepSum / count)};
}

class ResourcesTest : public testing::Test {
 protected:
  // A fatal failure here keeps GoogleTest from running the test body, so no test searches an empty
  // root.
  void SetUp() override {
    root_ = Resources();
    if (root_.empty()) GTEST_FAIL() << "FIZZ_RESOURCES is not set";
  }
  fs::path root_;
};

TEST_F(ResourcesTest, EveryEffectIsAMonoClipAtAboutMinusThreeDb) {
  for (const soundgen::ClipInfo& clip : soundgen::kCatalogue) {
    if (clip.music) continue;
    const fs::path path = root_ / (std::string(clip.path) + ".wav");
    std::string error;
    const auto wav = soundgen::ParseWav(ReadBytes(path), &error);
    ASSERT_TRUE(wav.has_value()) << path << ": " << error;
    EXPECT_EQ(wav->channels, 1) << path;
    EXPECT_EQ(wav->sampleRate, 44100) << path;
    // Dividing by the sample count alone is right only for the mono 44100 Hz format expected
    // above.
    const double seconds = static_cast<double>(wav->samples.size()) / 44100;
    EXPECT_GT(seconds, 0.02) << path;
    EXPECT_LT(seconds, 4.0) << path;
    const Levels levels = ChannelLevels(*wav, 0);
    // The range of -6 to -1 dB means a peak between about 16423 and 29204 in 16-bit units.
    EXPECT_GE(levels.peakDb, -6.0) << path;
    EXPECT_LE(levels.peakDb, -1.0) << path;
    // No click at either end.
    EXPECT_LT(std::abs(wav->samples.front()), 1600) << path;
    EXPECT_LT(std::abs(wav->samples.back()), 1600) << path;
  }
}

TEST_F(ResourcesTest, MusicLoopsAreQuietSeamlessAndLongEnough) {
  int loops = 0;
  for (const soundgen::ClipInfo& clip : soundgen::kCatalogue) {
    if (!clip.music) continue;
    ++loops;
    const fs::path path = root_ / (std::string(clip.path) + ".wav");
    std::string error;
    const auto wav = soundgen::ParseWav(ReadBytes(path), &error);
    ASSERT_TRUE(wav.has_value()) << path << ": " << error;
    // Fatal, because the frame count and the seam below index the samples as stereo pairs.
    ASSERT_EQ(wav->channels, 2) << path;
    const std::size_t frames = wav->samples.size() / 2;
    const double seconds = static_cast<double>(frames) / wav->sampleRate;
    EXPECT_GE(seconds, 30.0) << path;
    EXPECT_LE(seconds, 60.0) << path;
    for (int channel = 0; channel < 2; ++channel) {
      const Levels levels = ChannelLevels(*wav, channel);
      EXPECT_LE(levels.peakDb, -3.0) << path;
      EXPECT_LE(levels.rmsDb, -14.0) << path;
      EXPECT_GE(levels.rmsDb, -30.0) << path << " is nearly silent";
      // The step from the last frame back to the first must look like any other step.
      const double seam = std::abs(wav->samples[channel] - wav->samples[2 * (frames - 1) + channel]);
      // The limit follows the clip's own movement: with an RMS step of 100 the seam may be up to
      // 608. The constant 8 leaves some room when the steps are close to zero.
      EXPECT_LE(seam, 6 * levels.rmsStep + 8) << path << " channel " << channel;
    }
  }
  // Without this count the test would pass when the catalogue had no music at all.
  EXPECT_EQ(loops, 2);
}

struct PngSize {
  int width = 0;
  int height = 0;
};

// Reads just the first 24 bytes: the 8-byte signature, the length and type of the header chunk,
// then width at 16 and height at 20. A file that is too short or lacks the letters PNG gives 0 by
// 0, which callers take as failure.
PngSize ReadPngSize(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path, 24);
  if (bytes.size() < 24 || bytes[1] != 'P' || bytes[2] != 'N' || bytes[3] != 'G') return {};
  // PNG stores numbers with the highest byte first: 0, 0, 8, 0 is 2048.
  auto be32 = [&](std::size_t at) {
    return static_cast<int>(bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3]);
  };
  return {be32(16), be32(20)};
}

struct Rect {
  int x, y, w, h;
};

// Finds sprites by pattern instead of parsing JSON, so it depends on the writer's exact form: no
// spaces, and x, y, w, h in that order. An entry with a negative number or a capital letter in its
// name is not found. If the file cannot be read, the result is empty and image keeps its value.
std::map<std::string, Rect> ReadIndex(const fs::path& path, std::string* image) {
  std::ifstream file(path);
  const std::string json((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::smatch match;
  if (std::regex_search(json, match, std::regex("\"image\":\"([^\"]+)\""))) *image = match[1];
  std::map<std::string, Rect> rects;
  const std::regex entry("\"([a-z0-9_]+)\":\\{\"x\":(\\d+),\"y\":(\\d+),\"w\":(\\d+),\"h\":(\\d+)");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), entry); it != std::sregex_iterator(); ++it) {
    rects[(*it)[1]] = {std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4]), std::stoi((*it)[5])};
  }
  return rects;
}

TEST_F(ResourcesTest, AtlasesHoldEveryNamedSpriteInsideTheirPicture) {
  const fs::path art = root_ / "art";
  // Shared by all atlases, so a sprite name must be unique across them and not just within one.
  std::set<std::string> names;
  const char* indexes[] = {"balls",         "board",       "effects",       "ui",
                           "map",           "bg_board",    "bg_map_meadow", "bg_map_beach",
                           "bg_map_forest", "bg_map_snow", "bg_map_candy",  "bg_map_night"};
  for (const char* name : indexes) {
    std::string image;
    const std::map<std::string, Rect> rects = ReadIndex(art / (std::string(name) + ".json"), &image);
    // Fatal, because the picture is opened by this name next.
    ASSERT_EQ(image, std::string(name) + ".png");
    const PngSize size = ReadPngSize(art / image);
    ASSERT_GT(size.width, 0) << image;
    EXPECT_LE(size.width, 2048) << image;
    EXPECT_LE(size.height, 2048) << image;
    EXPECT_FALSE(rects.empty()) << name;
    for (const auto& [sprite, rect] : rects) {
      EXPECT_TRUE(names.insert(sprite).second) << sprite << " appears twice";
      EXPECT_LE(rect.x + rect.w, size.width) << sprite;
      EXPECT_LE(rect.y + rect.h, size.height) << sprite;
    }
  }
  // Names the game's screens and item table refer to.
  const char* required[] = {
      "ball_blue",   "ball_green", "ball_red",     "ball_violet",  "ball_yellow",   "ball_orange",    "pet_blue",
      "pet_orange",  "animal_cat", "powerup_fire", "powerup_grow", "powerup_water", "powerup_triple", "shell_1",
      "shell_2",     "ball_steel", "ball_random",  "ball_light",   "ball_cloud",    "ball_rainbow",   "aim_dot",
      "aim_glow",    "pot_0",      "pot_4",        "wall_rail",    "ceiling_rope",  "flame_0",        "flame_5",
      "leaf_5",      "water_5",    "pop_ring",     "particle_dot", "panel",         "button_green",   "button_orange",
      "button_blue", "toggle_on",  "toggle_off",   "slider_track", "slider_fill",   "slider_handle",  "btn_close",
      "btn_back",    "star_full",  "star_empty",   "gem",          "life",          "boost_extra",    "boost_rainbow",
      "boost_aim",   "praise_0",   "praise_4",     "logo_bg",      "map_normal",    "map_disable",    "map_current",
      "map_lv1",     "map_lv2",    "map_lv3",      "bg_board"};
  for (const char* name : required) EXPECT_TRUE(names.count(name)) << name;
  // The sheet has no index checked here; a width above 0 shows that it is a readable PNG.
  EXPECT_GT(ReadPngSize(art / "artsheet.png").width, 0);
}

}  // namespace
