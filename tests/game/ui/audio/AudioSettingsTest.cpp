/*
 * Flips the sound and music switches of AudioSettings on a headless host and checks where a flip
 * arrives: the stored preference, the mixer's sound level, the players' volumes, the InitScript
 * flags and the pair of objects a dialog shows. Stored values are read through the live
 * preferences and, where saving matters, through a second Preferences object opened on the same
 * file. Other tests go the opposite way, writing the store first and checking that a dialog, a
 * level start or the older switch component picks it up. InitScript's flags are process-wide, so
 * the fixture clears them before each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "game/progress/InitScript.h"
#include "game/ui/audio/AudioSettings.h"
#include "game/ui/audio/AudioSettingsUI.h"
#include "tests/game/ui/audio/AudioTestKit.h"

namespace {

using audiotest::AudioHost;
using audiotest::AudioTest;
using audiotest::DataDir;
using GameUI::AudioSettings;

// The two faces of a dialog switch, showing `on`.
struct Faces {
  // Both pointers are borrowed from the engine that created the objects; Faces does not free them
  // and must not be used after its host is gone.
  engine::GameObject* on;
  engine::GameObject* off;
  // The name gets a suffix for each face, so "goSound" creates "goSoundOn" and "goSoundOff". One
  // of the two starts active and the other hidden.
  Faces(engine::Engine& e, const std::string& name, bool showsOn)
      : on(e.CreateObject(name + "On")), off(e.CreateObject(name + "Off")) {
    on->SetActive(showsOn);
    off->SetActive(!showsOn);
  }
  // Both objects are looked at, so a switch with two visible or two hidden faces satisfies neither
  // reader.
  bool ShowsOn() const { return on->activeSelf() && !off->activeSelf(); }
  bool ShowsOff() const { return !on->activeSelf() && off->activeSelf(); }
};

TEST_F(AudioTest, TheSoundButtonTogglesTheStoredSoundTheMixerAndTheFaces) {
  AudioHost h;
  // Both players start at full volume, so the first press has something to turn down.
  AudioSettings::ApplyVolumes(1, 1);
  Faces faces(h.engine(), "goSound", true);
  struct Step {
    bool on;
    int stored;
    float decibels;
  };
  // SoundOff toggles despite its name: three equal calls must store 0, 1, 0 and put the mixer at
  // -80, 1, -80.
  for (const Step& s : {Step{false, 0, -80.0f}, Step{true, 1, 1.0f}, Step{false, 0, -80.0f}}) {
    AudioSettings::SoundOff(h.engine(), faces.on, faces.off);
    // The default of -1 is neither on nor off, so a missing key fails here and does not pass as
    // off.
    EXPECT_EQ(h.prefs().GetInt("Sound", -1), s.stored);
    EXPECT_EQ(h.Reread().GetInt("Sound", -1), s.stored) << "the store is flushed";
    EXPECT_FLOAT_EQ(h.SoundVolume(), s.decibels);
    EXPECT_EQ(InitScript::sound, s.on);
    EXPECT_FLOAT_EQ(h.audio->SfxPlayer->Vol(), s.on ? 1.0f : 0.0f);
    EXPECT_EQ(s.on ? faces.ShowsOn() : faces.ShowsOff(), true) << "on " << s.on;
    EXPECT_EQ(AudioSettings::IsSoundOn(h.engine()), s.on);
  }
  // Off: the catalogue plays nothing.
  h.audio->SfxPlayer->Play(h.audio->pops);
  // The loop ended on an off step, so the effects volume is 0. No voice may exist at all, not even
  // a silent one.
  EXPECT_TRUE(h.NamesOn(h.Sfx()).empty());
}

// Music differs from effects here: switching off keeps the voice and only drops its volume to 0,
// while switching on replaces the piece with the menu music from its beginning.
TEST_F(AudioTest, MusicOffKeepsThePieceRunningSilentlyAndOnRestartsTheMenuMusicEvenInALevel) {
  AudioHost h;
  AudioSettings::ApplyVolumes(1, 1);
  Faces faces(h.engine(), "goMusic", true);
  h.audio->PlayGameMusic();
  // Moves the piece two seconds on, so that the time check below can tell a piece that kept
  // running from one that was restarted.
  h.host->RunFor(2);

  AudioSettings::MusicOff(h.engine(), faces.on, faces.off);
  EXPECT_FLOAT_EQ(h.prefs().GetFloat("Music", -1), 0.0f);
  EXPECT_FLOAT_EQ(h.Reread().GetFloat("Music", -1), 0.0f);
  EXPECT_FALSE(InitScript::music);
  EXPECT_TRUE(faces.ShowsOff());
  std::vector<engine::AudioVoice> voices = h.VoicesOf(h.Music());
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].clip->name(), "Music_Game");
  EXPECT_FLOAT_EQ(voices[0].volume, 0.0f);
  EXPECT_GE(voices[0].time, 2.0f);
  h.audio->PlayMenuMusic();  // at volume 0 nothing starts
  EXPECT_EQ(h.NamesOn(h.Music()), std::vector<std::string>{"Music_Game"});

  AudioSettings::MusicOff(h.engine(), faces.on, faces.off);
  EXPECT_FLOAT_EQ(h.Reread().GetFloat("Music", -1), 1.0f);
  EXPECT_TRUE(InitScript::music);
  EXPECT_TRUE(faces.ShowsOn());
  // VoicesOf returns copies, so the list taken before the second switch is stale and has to be
  // fetched again.
  voices = h.VoicesOf(h.Music());
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].clip->name(), "Music_Menu");
  // No frame has run since the switch, so a freshly started piece stands at exactly 0.
  EXPECT_FLOAT_EQ(voices[0].time, 0.0f);
  EXPECT_GT(voices[0].volume, 0.0f);
}

TEST_F(AudioTest, SettingsSurviveARestart) {
  // Declared before both hosts and so destroyed after them; its destructor deletes the folder they
  // store in.
  DataDir dir;
  engine::TestHostDef def;
  def.dataDir = dir.str();
  {
    // The inner block ends the first host before the second is built, so the second can know the
    // settings only from the folder.
    AudioHost first(def);
    // The first launch stores "Music" 1.0 and "Sound" 1 and hands them to the players.
    first.engine().CreateObject("InitScript")->AddComponent<InitScript>();
    EXPECT_TRUE(AudioSettings::IsSoundOn(first.engine()));
    EXPECT_TRUE(AudioSettings::IsMusicOn(first.engine()));
    EXPECT_FLOAT_EQ(first.audio->MusicPlayer->Vol(), 1.0f);
    EXPECT_FLOAT_EQ(first.audio->SfxPlayer->Vol(), 1.0f);
    AudioSettings::SetSound(first.engine(), false);
    AudioSettings::SetMusic(first.engine(), false);
  }
  AudioHost second(def);
  EXPECT_EQ(second.prefs().GetInt("Sound", -1), 0);
  EXPECT_FLOAT_EQ(second.prefs().GetFloat("Music", -1), 0.0f);
  // The players' own stored volumes agree before start-up applies the settings.
  EXPECT_FLOAT_EQ(second.audio->MusicPlayer->Vol(), 0.0f);
  EXPECT_FLOAT_EQ(second.audio->SfxPlayer->Vol(), 0.0f);
  // On a first launch InitScript stores the on values. Here it finds stored zeros and must not
  // replace them with those defaults.
  second.engine().CreateObject("InitScript")->AddComponent<InitScript>();
  EXPECT_FLOAT_EQ(second.audio->MusicPlayer->Vol(), 0.0f);
  EXPECT_FLOAT_EQ(second.audio->SfxPlayer->Vol(), 0.0f);

  // Both switches start on the wrong face, so ShowStoredState has to turn them over.
  Faces sound(second.engine(), "goSound", true);
  Faces music(second.engine(), "goMusic", true);
  AudioSettings::ShowStoredState(second.engine(), sound.on, sound.off, music.on, music.off);
  EXPECT_TRUE(sound.ShowsOff());
  EXPECT_TRUE(music.ShowsOff());
  EXPECT_FLOAT_EQ(second.SoundVolume(), -80.0f);
  second.audio->PlayMenuMusic();
  second.audio->SfxPlayer->Play(second.audio->coins);
  EXPECT_TRUE(second.mixer().voices().empty());
}

TEST_F(AudioTest, TheSettingsDialogShowsTheStoredState) {
  struct Case {
    int sound;
    float music;
    float decibels;
  };
  // The mixed cases would expose swapped keys or faces. The mixer follows the sound alone: sound 1
  // with music 0 gives 1, sound 0 with music 1 gives -80.
  for (const Case& c : {Case{1, 1.0f, 1.0f}, Case{0, 0.0f, -80.0f}, Case{1, 0.0f, 1.0f}, Case{0, 1.0f, -80.0f}}) {
    AudioHost h;
    h.prefs().SetInt("Sound", c.sound);
    h.prefs().SetFloat("Music", c.music);
    // Starts on the opposite of the stored state, so doing nothing cannot pass.
    Faces sound(h.engine(), "goSound", c.sound == 0);
    Faces music(h.engine(), "goMusic", c.music == 0.0f);
    AudioSettings::ShowStoredState(h.engine(), sound.on, sound.off, music.on, music.off);
    EXPECT_TRUE(c.sound != 0 ? sound.ShowsOn() : sound.ShowsOff()) << c.sound << " " << c.music;
    EXPECT_TRUE(c.music != 0.0f ? music.ShowsOn() : music.ShowsOff()) << c.sound << " " << c.music;
    EXPECT_FLOAT_EQ(h.SoundVolume(), c.decibels);
  }
}

TEST_F(AudioTest, ALevelStartTakesTheStoredSoundForTheEffectsAndTheMixer) {
  AudioHost h;
  // Off comes first, so the pass with 1 has to raise both the player and the mixer again.
  for (int sound : {0, 1}) {
    h.prefs().SetInt("Sound", sound);
    AudioSettings::ApplyStoredSound(h.engine());
    EXPECT_FLOAT_EQ(h.audio->SfxPlayer->Vol(), static_cast<float>(sound));
    EXPECT_FLOAT_EQ(h.SoundVolume(), sound ? 1.0f : -80.0f);
  }
}

TEST_F(AudioTest, SwitchesStoreTheirStateWithoutAManagerOrFaces) {
  AudioHost h;
  h.engine().Destroy(&h.audio->gameObject());
  h.host->Step();
  ASSERT_EQ(GameUI::AudioManager::Ins, nullptr);
  // Stores both settings as on, so the first pair of calls switches off and the second pair
  // switches on.
  h.prefs().SetInt("Sound", 1);
  h.prefs().SetFloat("Music", 1.0f);

  AudioSettings::SoundOff(h.engine(), nullptr, nullptr);
  AudioSettings::MusicOff(h.engine(), nullptr, nullptr);
  EXPECT_EQ(h.Reread().GetInt("Sound", -1), 0);
  EXPECT_FLOAT_EQ(h.Reread().GetFloat("Music", -1), 0.0f);
  // The mixer still drops to -80 although the game's audio manager is gone, so this level does not
  // depend on it.
  EXPECT_FLOAT_EQ(h.SoundVolume(), -80.0f);
  AudioSettings::SoundOff(h.engine(), nullptr, nullptr);
  AudioSettings::MusicOff(h.engine(), nullptr, nullptr);
  EXPECT_EQ(h.Reread().GetInt("Sound", -1), 1);
  EXPECT_FLOAT_EQ(h.Reread().GetFloat("Music", -1), 1.0f);
  EXPECT_TRUE(InitScript::sound);
  EXPECT_TRUE(InitScript::music);
}

TEST_F(AudioTest, TheLegacySwitchMarksOffFromTheStoreEachTimeItIsShown) {
  struct Case {
    const char* name;
    int sound;
    float music;
    bool markShown;
    float decibels;  // the mixer before: 0; only "SoundOn" changes it
  };
  // The first four cases store opposite values for sound and music, so a switch that read the
  // wrong key would show the wrong mark. The object's name picks the key, and "Other" leaves the
  // mark alone.
  const Case cases[] = {
      {"MusicOn", 1, 0.0f, true, 0.0f},  {"MusicOn", 0, 1.0f, false, 0.0f}, {"SoundOn", 0, 1.0f, true, -80.0f},
      {"SoundOn", 1, 0.0f, false, 1.0f}, {"Other", 0, 0.0f, false, 0.0f},
  };
  for (const Case& c : cases) {
    AudioHost h;
    h.prefs().SetInt("Sound", c.sound);
    h.prefs().SetFloat("Music", c.music);
    engine::GameObject* button = h.engine().CreateObject(c.name);
    engine::GameObject* mark = h.engine().CreateObject("Off", button);
    mark->SetActive(false);
    // Store, child and mark are ready beforehand because the result is checked right after the
    // component is added, with no frame between.
    button->AddComponent<AudioSettingsUI>();
    EXPECT_EQ(mark->activeSelf(), c.markShown) << c.name << " sound " << c.sound << " music " << c.music;
    EXPECT_FLOAT_EQ(h.SoundVolume(), c.decibels) << c.name;

    // Shown again after the setting changed.
    if (std::string(c.name) == "Other") continue;
    button->SetActive(false);
    // Both settings flip while the button is hidden, for example sound 1 to 0 and music 0 to 1, so
    // the mark must be the reverse on the next showing.
    h.prefs().SetInt("Sound", 1 - c.sound);
    h.prefs().SetFloat("Music", c.music == 0.0f ? 1.0f : 0.0f);
    button->SetActive(true);
    EXPECT_EQ(mark->activeSelf(), !c.markShown) << c.name << " after the change";
  }
  AudioHost h;
  // This button has no "Off" child, which the component has to tolerate.
  EXPECT_NO_THROW(h.engine().CreateObject("SoundOn")->AddComponent<AudioSettingsUI>());
}

}  // namespace
