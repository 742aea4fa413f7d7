/*
 * Drives audio sources on the silent backend and checks what they do through the list of voices
 * the audio system keeps. A source's Play or PlayOneShot adds a voice, engine steps of a fixed
 * length move it forward, and it leaves the list when its clip runs out or its source stops.
 * Because time comes from the steps and not from a clock, positions and ends can be compared
 * exactly. The last test leaves the audio system out of the engine to see how a source copes
 * alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "tests/engine/audio/SoundFiles.h"

namespace engine {
namespace {

using testing::TempDir;
using testing::WavBytes;

// Frames of 1/8 s: sums of them are exact, so clip ends fall on frame boundaries.
constexpr float kFrame = 0.125f;

class SilentAudio : public ::testing::Test {
 protected:
  // audio_ refers to a system that engine_ owns, so engine_ has to be declared before it. The
  // second clip lasts 2000 / 8000 = 0.25 s, which is two frames; the default one lasts 0.5 s,
  // which is four.
  SilentAudio() : audio_(engine_.AddSystem<Audio>(AudioDef{.backend = AudioBackend::Silent})) {
    half_ = audio_.LoadClip(dir_.Write("half.wav", WavBytes({})));
    quarter_ = audio_.LoadClip(dir_.Write("quarter.wav", WavBytes({.rate = 8000, .frames = 2000})));
  }

  AudioSource* MakeSource(AudioSourceDef def = {}) {
    return engine_.CreateObject("Speaker")->AddComponent<AudioSource>(std::move(def));
  }
  // Counts the main clip and the one-shots alike, paused ones included.
  std::size_t VoicesOf(const AudioSource* source) const {
    std::size_t n = 0;
    for (const AudioVoice& v : audio_.voices()) n += v.source == source;
    return n;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_.Step(kFrame);
  }

  TempDir dir_;
  Engine engine_;
  Audio& audio_;
  std::shared_ptr<AudioClip> half_;
  std::shared_ptr<AudioClip> quarter_;
};

TEST_F(SilentAudio, LoadsClipsOnceAndKnowsTheirLength) {
  ASSERT_EQ(audio_.backend(), AudioBackend::Silent);
  ASSERT_TRUE(half_);
  EXPECT_FLOAT_EQ(half_->duration(), 0.5f);
  EXPECT_EQ(half_->name(), "half");
  EXPECT_EQ(audio_.LoadClip(dir_.PathOf("half.wav")), half_);
  // Another spelling of the same path has to give the same clip object, not a second copy.
  EXPECT_EQ(audio_.LoadClip(dir_.PathOf("./half.wav")), half_);
}

TEST_F(SilentAudio, AMissingOrBrokenFileGivesNullAndAnErrorNamingIt) {
  const std::string files[] = {dir_.PathOf("missing.wav"), dir_.Write("garbage.wav", "no sound in here, sorry"),
                               dir_.Write("empty.wav", ""), dir_.PathOf("")};
  for (const std::string& path : files) {
    // A fresh capture for each file, so the count of one error belongs to that file alone.
    LogCapture log;
    EXPECT_FALSE(audio_.LoadClip(path)) << path;
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << path;
    EXPECT_TRUE(log.Contains(LogLevel::Error, path)) << path;
  }
}

TEST_F(SilentAudio, PlayRunsForTheClipsDurationInUnscaledTime) {
  AudioSource* source = MakeSource({.clip = half_, .playOnAwake = false});
  // If the scale applied, three frames would give 0.375 * 0.25 = 0.094 s instead of 0.375 s, and
  // the clip would still be playing after the fourth.
  engine_.time().timeScale = 0.25f;  // sound keeps real time
  EXPECT_FALSE(source->isPlaying());
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  Frames(3);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->time(), 0.375f);
  Frames(1);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->time(), 0);
  EXPECT_EQ(VoicesOf(source), 0u);
}

TEST_F(SilentAudio, PauseHoldsTheTimeAndStopEndsIt) {
  AudioSource* source = MakeSource({.clip = half_, .playOnAwake = false});
  source->Play();
  Frames(2);
  source->Pause();
  // Five frames are 0.625 s, longer than the whole clip, so a pause that let time run on would end
  // it here.
  Frames(5);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(source->isPaused());
  EXPECT_FLOAT_EQ(source->time(), 0.25f);
  source->UnPause();
  Frames(1);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->time(), 0.375f);
  source->Play();  // replays from the start
  EXPECT_FLOAT_EQ(source->time(), 0);
  // Play replaces the main voice of the source, where PlayOneShot would add another.
  EXPECT_EQ(VoicesOf(source), 1u);
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_FALSE(source->isPaused());
  EXPECT_EQ(VoicesOf(source), 0u);
}

TEST_F(SilentAudio, ALoopKeepsPlayingPastItsDuration) {
  AudioSource* source = MakeSource({.clip = half_, .group = AudioGroup::Music, .loop = true});
  EXPECT_TRUE(source->isPlaying());  // played on awake
  // Nine frames are 1.125 s: two full rounds of 0.5 s and 0.125 s into the third, which is the
  // time expected below.
  Frames(9);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->time(), 0.125f);
  ASSERT_EQ(audio_.voices().size(), 1u);
  EXPECT_TRUE(audio_.voices()[0].loop);
}

// The two half-second voices start at frame 0 and end at frame 4. The quarter-second one starts at
// frame 1 and ends at frame 3, so the counts go 3, 2, 0.
TEST_F(SilentAudio, OneShotsOverlapAndEndOnTheirOwn) {
  AudioSource* source = MakeSource({.clip = half_, .playOnAwake = false});
  source->Play();
  source->PlayOneShot(half_);
  Frames(1);
  source->PlayOneShot(quarter_, 0.5f);
  EXPECT_EQ(VoicesOf(source), 3u);
  Frames(2);  // the quarter-second one-shot has run out
  EXPECT_EQ(VoicesOf(source), 2u);
  Frames(1);
  EXPECT_EQ(VoicesOf(source), 0u);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(SilentAudio, APausedSourceHoldsItsOneShotsToo) {
  AudioSource* source = MakeSource();
  source->PlayOneShot(quarter_);
  source->Pause();
  // Twice the length of the clip, which would be over by now if the pause did not reach one-shots.
  Frames(4);
  ASSERT_EQ(VoicesOf(source), 1u);
  EXPECT_TRUE(audio_.voices()[0].paused);
  source->Stop();
  EXPECT_EQ(VoicesOf(source), 0u);
}

// The main clip loops and the one-shot needs two frames, so neither can run out in the single
// frame stepped. An empty voice list therefore proves that the ending itself silenced them.
TEST_F(SilentAudio, TheSourceStopsWhenItsObjectGoesAway) {
  struct Case {
    const char* what;
    void (*end)(Engine&, AudioSource&);
  };
  const Case cases[] = {
      {"object deactivated", [](Engine&, AudioSource& s) { s.gameObject().SetActive(false); }},
      {"parent deactivated", [](Engine&, AudioSource& s) { s.gameObject().parent()->SetActive(false); }},
      {"component disabled", [](Engine&, AudioSource& s) { s.SetEnabled(false); }},
      {"object destroyed", [](Engine& e, AudioSource& s) { e.Destroy(&s.gameObject()); }},
      {"component destroyed", [](Engine& e, AudioSource& s) { e.Destroy(&s); }},
  };
  for (const Case& c : cases) {
    GameObject* parent = engine_.CreateObject("Parent");
    auto* source =
        engine_.CreateObject("Speaker", parent)->AddComponent<AudioSource>(AudioSourceDef{.clip = half_, .loop = true});
    source->PlayOneShot(quarter_);
    c.end(engine_, *source);
    Frames(1);
    EXPECT_TRUE(audio_.voices().empty()) << c.what;
    // Clears the objects of this case, since the check above looks at the voices of all sources.
    engine_.Destroy(parent);
    Frames(1);
  }
}

// Gain is 10^(dB / 20): -6 gives 0.501, -20 gives 0.1 and 1 gives 1.122. The lowest levels count
// as silence, and a level under the floor reads back as the floor.
TEST_F(SilentAudio, SoundVolumeIsDecibels) {
  struct Case {
    float decibels;
    float gain;
  };
  const Case cases[] = {{-80, 0}, {-120, 0}, {0, 1}, {-6, 0.501f}, {-20, 0.1f}, {1, 1.122f}};
  for (const Case& c : cases) {
    ASSERT_TRUE(audio_.SetFloat("soundVolume", c.decibels));
    EXPECT_NEAR(audio_.masterGain(), c.gain, 1e-3) << c.decibels;
    // A value that no case uses, so a GetFloat that left it alone would be noticed.
    float read = 99;
    ASSERT_TRUE(audio_.GetFloat("soundVolume", read));
    EXPECT_FLOAT_EQ(read, std::max(c.decibels, Audio::kSilentDecibels));
  }
}

TEST_F(SilentAudio, AnEffectIsHeardAtSourceTimesGroupTimesMixerMusicIgnoresTheMixer) {
  AudioSource* music = MakeSource({.clip = half_, .group = AudioGroup::Music, .volume = 0.5f});
  AudioSource* effects = MakeSource({.clip = nullptr, .playOnAwake = false});
  effects->PlayOneShot(half_, 0.5f);
  // Returns the volume of the source's first voice, or -1 when it has none, which keeps a missing
  // voice apart from a muted one at 0. No frame is stepped in this test, so changes have to show
  // on voices already playing.
  auto volumeOf = [&](const AudioSource* s) {
    for (const AudioVoice& v : audio_.voices()) {
      if (v.source == s) return v.volume;
    }
    return -1.0f;
  };
  EXPECT_FLOAT_EQ(volumeOf(music), 0.5f);
  audio_.SetFloat("soundVolume", -6);
  EXPECT_NEAR(volumeOf(music), 0.5f, 1e-3);
  // Source 1 * one-shot 0.5 * mixer 0.501 = 0.2506.
  EXPECT_NEAR(volumeOf(effects), 0.25f, 1e-3);
  audio_.SetGroupVolume(AudioGroup::Music, 0);
  EXPECT_FLOAT_EQ(volumeOf(music), 0);
  EXPECT_NEAR(volumeOf(effects), 0.25f, 1e-3);
  audio_.SetFloat("soundVolume", 1);  // the game's "on" level: above full, which is the most there is
  // Source volume is capped at 1; uncapped, the result would be 3 * 0.5 * 1.122 = 1.683 instead of
  // 0.561.
  effects->SetVolume(3);
  EXPECT_NEAR(volumeOf(effects), 0.5f * 1.122f, 1e-3);
  effects->SetMute(true);
  EXPECT_FLOAT_EQ(volumeOf(effects), 0);
  audio_.SetFloat("soundVolume", -80);
  EXPECT_FLOAT_EQ(volumeOf(music), 0);
}

TEST_F(SilentAudio, UnknownParametersAndNonNumbersAreRefused) {
  LogCapture log;
  float value = 7;
  EXPECT_FALSE(audio_.SetFloat("musicVolume", 0));
  EXPECT_FALSE(audio_.GetFloat("musicVolume", value));
  EXPECT_FLOAT_EQ(value, 7);
  EXPECT_FALSE(audio_.SetFloat("soundVolume", std::nanf("")));
  // Three calls are refused but two warnings are expected, so one refusal is silent.
  EXPECT_EQ(log.Count(LogLevel::Warning), 2u);
  EXPECT_TRUE(audio_.GetFloat("soundVolume", value));
  // Still the starting level of 0 dB: the refused NaN was not stored.
  EXPECT_FLOAT_EQ(value, 0);
}

TEST_F(SilentAudio, PlayingNothingWarnsAndDoesNothing) {
  AudioSource* empty = MakeSource();  // play on awake without a clip is quiet
  AudioSource* disabled = MakeSource({.clip = half_, .playOnAwake = false});
  disabled->SetEnabled(false);
  struct Case {
    const char* what;
    // A plain function pointer takes only lambdas without captures, so the clip is handed in as an
    // argument.
    void (*play)(AudioSource&, const std::shared_ptr<AudioClip>&);
    AudioSource* source;
  };
  const Case cases[] = {
      {"Play without a clip", [](AudioSource& s, const auto&) { s.Play(); }, empty},
      {"PlayOneShot of null", [](AudioSource& s, const auto&) { s.PlayOneShot(nullptr); }, empty},
      {"Play while disabled", [](AudioSource& s, const auto&) { s.Play(); }, disabled},
      {"PlayOneShot while disabled", [](AudioSource& s, const auto& c) { s.PlayOneShot(c); }, disabled},
  };
  for (const Case& c : cases) {
    LogCapture log;
    c.play(*c.source, half_);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u) << c.what;
    EXPECT_TRUE(audio_.voices().empty()) << c.what;
  }
}

TEST_F(SilentAudio, ANewClipStopsTheMainClipButNotTheOneShots) {
  AudioSource* source = MakeSource({.clip = half_});
  source->PlayOneShot(quarter_);
  source->SetClip(quarter_);
  // Setting a clip does not start it; the source stays still until it is played again.
  EXPECT_FALSE(source->isPlaying());
  ASSERT_EQ(audio_.voices().size(), 1u);
  EXPECT_TRUE(audio_.voices()[0].oneShot);
}

TEST(AudioWithoutSystem, ASourceWarnsOnceAndStaysSilent) {
  TempDir dir;
  Engine engine;
  // Stands outside the engine and serves only to load the clip, so the source finds no audio
  // system.
  Audio loader(AudioDef{.backend = AudioBackend::Silent});
  auto clip = loader.LoadClip(dir.Write("a.wav", WavBytes({})));
  // Set up before the source exists, so the play on awake is captured too. That, Play and
  // PlayOneShot make three attempts with one warning between them.
  LogCapture log;
  auto* source = engine.CreateObject("Speaker")->AddComponent<AudioSource>(AudioSourceDef{.clip = clip});
  source->Play();
  source->PlayOneShot(clip);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

}  // namespace
}  // namespace engine
