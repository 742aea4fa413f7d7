#pragma once
// Shared set-up of the audio tests: a headless host (silent back end, the generated clips of the
// build's resources) with the sound side installed, and readers of what plays.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/platform/Preferences.h"
#include "engine/runtime/Platform.h"
#include "engine/testing/TestHost.h"
#include "game/progress/InitScript.h"
#include "game/ui/audio/AudioManager.h"
#include "game/ui/audio/InstallAudio.h"
#include "game/ui/audio/UIAudioManager.h"

namespace audiotest {

// A data directory that outlives one host, so a second host sees what the first stored.
class DataDir {
 public:
  DataDir() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("fizz-uiaudio-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(path_);
  }
  ~DataDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  DataDir(const DataDir&) = delete;
  DataDir& operator=(const DataDir&) = delete;
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// One running game with both audio managers.
struct AudioHost {
  std::unique_ptr<engine::TestHost> host;
  GameUI::AudioManager* audio = nullptr;
  UI::AudioManager* uiAudio = nullptr;

  explicit AudioHost(const engine::TestHostDef& def = {}) : host(std::make_unique<engine::TestHost>(def)) {
    GameUI::InstallAudio(engine());
    audio = GameUI::AudioManager::Ins;
    uiAudio = UI::AudioManager::Ins;
  }

  engine::Engine& engine() { return host->engine(); }
  engine::Audio& mixer() { return *engine().GetSystem<engine::Audio>(); }
  engine::Preferences& prefs() { return engine().GetSystem<engine::Platform>()->preferences(); }
  // The store as a new run would read it from disk.
  engine::Preferences Reread() { return engine::Preferences(prefs().File()); }

  float SoundVolume() {
    float db = 0;
    EXPECT_TRUE(mixer().GetFloat(engine::Audio::kSoundVolume, db));
    return db;
  }
  std::vector<engine::AudioVoice> VoicesOf(const engine::AudioSource* source) {
    std::vector<engine::AudioVoice> out;
    for (const engine::AudioVoice& v : mixer().voices()) {
      if (v.source == source) out.push_back(v);
    }
    return out;
  }
  // The clip names playing on a source, in the order they started.
  std::vector<std::string> NamesOn(const engine::AudioSource* source) {
    std::vector<std::string> names;
    for (const engine::AudioVoice& v : VoicesOf(source)) names.push_back(v.clip ? v.clip->name() : "?");
    return names;
  }
  engine::AudioSource* Music() { return audio->MusicPlayer->Source(); }
  engine::AudioSource* Sfx() { return audio->SfxPlayer->Source(); }
};

// Clears the process-wide switches that a test may have left behind.
class AudioTest : public ::testing::Test {
 protected:
  AudioTest() {
    InitScript::sound = false;
    InitScript::music = false;
  }
};

}  // namespace audiotest
