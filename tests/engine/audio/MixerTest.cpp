// The SDL_mixer back end, on SDL's "dummy" audio driver (no sound card needed). The tests look at the
// device's own channel state to check that it follows the logical state.

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "tests/engine/audio/SoundFiles.h"

namespace {

// SDL's millisecond clock as SDL_mixer reads it. SDL_mixer calls SDL_GetTicks through the dynamic
// linker, so the definition below, in the program, stands in for SDL's own (SDL's own code calls its
// copy directly and is not affected). Normally it reads SDL's clock; a RestartedClock sets it back.
constexpr Uint64 kClockNotRestarted = std::numeric_limits<Uint64>::max();
std::atomic<Uint64> clockRestartedAt{kClockNotRestarted};  // SDL_GetTicks64() at the restart
// The restarted clock runs this many times slower, so that its first millisecond, when it reads 0,
// lasts long enough for the code under test to land in it on a busy machine.
constexpr Uint64 kRestartedClockSlowdown = 10;

}  // namespace

extern "C" Uint32 SDL_GetTicks(void) {
  const Uint64 now = SDL_GetTicks64();
  const Uint64 restartedAt = clockRestartedAt.load();
  if (restartedAt == kClockNotRestarted) return static_cast<Uint32>(now);
  return static_cast<Uint32>((now - restartedAt) / kRestartedClockSlowdown);
}

namespace engine {
namespace {

using testing::TempDir;
using testing::WavBytes;

// Sets SDL_AUDIODRIVER for the life of the test and puts the old value back.
class AudioDriver {
 public:
  explicit AudioDriver(const char* driver) {
    if (const char* old = std::getenv("SDL_AUDIODRIVER")) old_ = old;
    ::setenv("SDL_AUDIODRIVER", driver, 1);
  }
  ~AudioDriver() {
    if (old_) {
      ::setenv("SDL_AUDIODRIVER", old_->c_str(), 1);
    } else {
      ::unsetenv("SDL_AUDIODRIVER");
    }
  }

 private:
  std::optional<std::string> old_;
};

// For its life, SDL_mixer sees SDL's clock as just started: it reads 0 for its first 10 ms, then
// counts on (slowly). This is the state of the clock right after the program initialised SDL.
class RestartedClock {
 public:
  RestartedClock() { clockRestartedAt = SDL_GetTicks64(); }
  ~RestartedClock() { clockRestartedAt = kClockNotRestarted; }
  RestartedClock(const RestartedClock&) = delete;
  RestartedClock& operator=(const RestartedClock&) = delete;
};

TEST(MixerAudio, TheDeviceFollowsTheSources) {
  AudioDriver driver("dummy");
  TempDir dir;
  Engine engine;
  LogCapture log;
  Audio& audio = engine.AddSystem<Audio>(AudioDef{.channels = 4});
  if (audio.backend() != AudioBackend::Mixer) {
    GTEST_SKIP() << "SDL_mixer cannot open the dummy audio driver here: "
                 << (log.entries().empty() ? "" : log.entries().front().message);
  }
  EXPECT_EQ(log.Count(LogLevel::Warning), 0u);

  auto clip = audio.LoadClip(dir.Write("half.wav", WavBytes({})));
  ASSERT_TRUE(clip);
  EXPECT_NEAR(clip->duration(), 0.5f, 1e-3);  // measured on the decoded, resampled chunk
  EXPECT_FALSE(audio.LoadClip(dir.Write("garbage.wav", "RIFF but nothing else")));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "garbage.wav"));

  auto* source = engine.CreateObject("Music")->AddComponent<AudioSource>(
      AudioSourceDef{.clip = clip, .group = AudioGroup::Music, .loop = true, .volume = 0.5f});
  ASSERT_EQ(audio.voices().size(), 1u);
  const int channel = audio.voices()[0].channel;
  ASSERT_GE(channel, 0);
  EXPECT_TRUE(Mix_Playing(channel));
  EXPECT_EQ(Mix_Volume(channel, -1), 64);

  source->Pause();
  EXPECT_TRUE(Mix_Paused(channel));
  source->UnPause();
  EXPECT_FALSE(Mix_Paused(channel));

  // The mixer parameter mutes effects only; the group volume reaches the real channel.
  audio.SetFloat("soundVolume", -80);
  EXPECT_EQ(Mix_Volume(channel, -1), 64);
  audio.SetGroupVolume(AudioGroup::Music, 0);
  EXPECT_EQ(Mix_Volume(channel, -1), 0);
  audio.SetGroupVolume(AudioGroup::Music, 1);
  audio.SetFloat("soundVolume", 0);
  EXPECT_EQ(Mix_Volume(channel, -1), 64);

  // More one-shots than channels: the device grows instead of dropping sounds.
  for (int i = 0; i < 9; ++i) source->PlayOneShot(clip);
  std::set<int> channels;
  for (const AudioVoice& v : audio.voices()) channels.insert(v.channel);
  EXPECT_EQ(channels.size(), 10u);
  EXPECT_FALSE(channels.contains(-1));
  EXPECT_GE(audio.channelCount(), 10);

  source->gameObject().SetActive(false);
  EXPECT_TRUE(audio.voices().empty());
  EXPECT_FALSE(Mix_Playing(channel));
  EXPECT_EQ(log.Count(LogLevel::Warning), 0u);

  // SDL_mixer has one device per process: a second engine plays silently.
  Engine second;
  LogCapture secondLog;
  EXPECT_EQ(second.AddSystem<Audio>().backend(), AudioBackend::Silent);
  EXPECT_EQ(secondLog.Count(LogLevel::Warning), 1u);
}

// SDL_mixer marks a paused channel with the clock's reading and takes a mark of 0 for "not paused": a
// pause in the clock's first millisecond (a game that pauses right after opening the device) must
// hold all the same, on the device and not only in the logical state.
TEST(MixerAudio, APauseHoldsWhileTheClockReadsZero) {
  AudioDriver driver("dummy");
  TempDir dir;
  Engine engine;
  LogCapture log;
  Audio& audio = engine.AddSystem<Audio>(AudioDef{.channels = 4});
  if (audio.backend() != AudioBackend::Mixer) GTEST_SKIP() << "SDL_mixer cannot open the dummy audio driver here";
  auto clip = audio.LoadClip(dir.Write("half.wav", WavBytes({})));
  ASSERT_TRUE(clip);
  auto* source = engine.CreateObject("Music")->AddComponent<AudioSource>(
      AudioSourceDef{.clip = clip, .group = AudioGroup::Music, .loop = true});
  source->PlayOneShot(clip);
  ASSERT_EQ(audio.voices().size(), 2u);
  const int channels[] = {audio.voices()[0].channel, audio.voices()[1].channel};

  {
    RestartedClock clock;
    source->Pause();
    for (int channel : channels) {
      ASSERT_GE(channel, 0);
      EXPECT_TRUE(Mix_Playing(channel)) << channel;
      EXPECT_TRUE(Mix_Paused(channel)) << channel;
    }
  }
  EXPECT_TRUE(source->isPaused());

  source->UnPause();
  for (int channel : channels) {
    EXPECT_TRUE(Mix_Playing(channel)) << channel;
    EXPECT_FALSE(Mix_Paused(channel)) << channel;
  }
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}

TEST(MixerAudio, NoDeviceFallsBackToSilentWithOneWarning) {
  AudioDriver driver("no-such-driver");
  TempDir dir;
  LogCapture log;
  Engine engine;
  Audio& audio = engine.AddSystem<Audio>();
  EXPECT_EQ(audio.backend(), AudioBackend::Silent);
  EXPECT_EQ(audio.channelCount(), 0);

  auto clip = audio.LoadClip(dir.Write("half.wav", WavBytes({})));
  ASSERT_TRUE(clip);
  EXPECT_FLOAT_EQ(clip->duration(), 0.5f);
  auto* source = engine.CreateObject("Speaker")->AddComponent<AudioSource>(AudioSourceDef{.clip = clip});
  source->PlayOneShot(clip);
  engine.Step(0.25f);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(audio.voices().size(), 2u);

  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "sound is silent"));
}

}  // namespace
}  // namespace engine
