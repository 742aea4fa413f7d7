// The settings dialog of the map and the pause dialog of a level, through real taps on a headless run
// of the game with its sound side: the switches and what they store, the link buttons by configuration,
// the faces on opening, leaving and closing the pause. And screenshots of both in the three languages.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/platform/Preferences.h"
#include "game/play/BoostVariables.h"
#include "game/ui/GameBoard.h"
#include "game/ui/GameUIInterface.h"
#include "game/ui/LevelBoard.h"
#include "game/ui/LoadBoard.h"
#include "game/ui/MenuPlay.h"
#include "game/ui/audio/AudioManager.h"
#include "game/ui/audio/InstallAudio.h"
#include "game/ui/settings/InstallSettings.h"
#include "game/ui/settings/MenuPause.h"
#include "game/ui/settings/MenuSettings.h"
#include "tests/game/ui/UiTestSupport.h"

namespace GameUI::Testing {
namespace {

class SettingsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    InitScript::sound = false;
    InitScript::music = false;
    BoostVariables::ResetBoosts();
    MenuSettings::Links() = {};
    InstallSettings();
    // As the program links them: the screens start the two pieces through the audio manager.
    Links().PlayMenuMusic = [] {
      if (AudioManager* audio = AudioManager::Ins) audio->PlayMenuMusic();
    };
    Links().PlayGameMusic = [] {
      if (AudioManager* audio = AudioManager::Ins) audio->PlayGameMusic();
    };
  }
  void TearDown() override {
    MenuSettings::Links() = {};
    BoostVariables::ResetBoosts();
    UiTest::TearDown();
  }

  // The sound side, the boot and the title's play button, until the map shows.
  static bool BootToMap(GameRun& run) {
    InstallAudio(run.engine());
    if (!run.Boot()) return false;
    MainBoard* title = GameRun::Top<MainBoard>();
    engine::GameObject* play = title ? title->gameObject().FindChild("Play") : nullptr;
    if (!play) return false;
    run.TapOn(*play);
    return run.host().RunUntil([] { return GameRun::Find<LevelBoard>() && ModLoad::Ins->Empty(); }, 2);
  }

  static MenuSettings* OpenSettings(GameRun& run) {
    LevelBoard* map = GameRun::Find<LevelBoard>();
    engine::GameObject* button = map ? map->gameObject().FindChild("Settings") : nullptr;
    if (!button || !button->activeInHierarchy()) return nullptr;
    run.TapOn(*button);
    return GameRun::Top<MenuSettings>();
  }

  // From the map through level 1's start dialog onto the game board.
  static bool EnterLevel(GameRun& run) {
    LevelBoard* map = GameRun::Find<LevelBoard>();
    LevelPoint* point = map ? map->Point(1) : nullptr;
    engine::GameObject* badge = point ? point->gameObject().FindChild("Point") : nullptr;
    if (!badge) return false;
    run.TapOn(*badge);
    MenuPlay* dialog = GameRun::Top<MenuPlay>();
    engine::GameObject* play = dialog ? dialog->gameObject().FindChild("Panel/Play") : nullptr;
    if (!play) return false;
    run.TapOn(*play);
    return run.host().RunUntil(
        [&] { return run.engine().activeSceneName() == "Game" && GameBoard::Ins && ModLoad::Ins->Empty(); }, 2);
  }

  static MenuPause* OpenPause(GameRun& run) {
    engine::GameObject* button = GameBoard::Ins ? GameBoard::Ins->gameObject().FindChild("Top/Pause") : nullptr;
    if (!button || !button->activeInHierarchy()) return nullptr;
    run.TapOn(*button);
    return GameRun::Top<MenuPause>();
  }

  static void Tap(GameRun& run, engine::GameObject* dialog, const char* path) {
    ASSERT_NE(dialog, nullptr);
    engine::GameObject* target = dialog->FindChild(path);
    ASSERT_NE(target, nullptr) << path;
    ASSERT_TRUE(target->activeInHierarchy()) << path;
    run.TapOn(*target);
  }

  static engine::Preferences& Prefs(GameRun& run) { return run.platform().preferences(); }
  static float SoundVolume(GameRun& run) {
    float db = 0;
    EXPECT_TRUE(run.engine().GetSystem<engine::Audio>()->GetFloat(engine::Audio::kSoundVolume, db));
    return db;
  }
  static std::vector<engine::AudioVoice> VoicesOn(GameRun& run, const engine::AudioSource* source) {
    std::vector<engine::AudioVoice> out;
    for (const engine::AudioVoice& v : run.engine().GetSystem<engine::Audio>()->voices()) {
      if (v.source == source) out.push_back(v);
    }
    return out;
  }
  static std::vector<engine::AudioVoice> Music(GameRun& run) {
    return VoicesOn(run, AudioManager::Ins->MusicPlayer->Source());
  }
  static std::vector<std::string> EffectNames(GameRun& run) {
    std::vector<std::string> names;
    for (const engine::AudioVoice& v : VoicesOn(run, AudioManager::Ins->SfxPlayer->Source()))
      names.push_back(v.clip ? v.clip->name() : "?");
    return names;
  }

  // On and off faces of a switch: exactly one shows, and it is the expected one.
  static void ExpectFaces(const engine::Ref<engine::GameObject>& on, const engine::Ref<engine::GameObject>& off,
                          bool isOn) {
    ASSERT_TRUE(on && off);
    EXPECT_EQ(on->activeSelf(), isOn);
    EXPECT_EQ(off->activeSelf(), !isOn);
  }
};

TEST_F(SettingsTest, TheSwitchesStoreTheirStateAndMuteOrSilenceTheGame) {
  DataDir data;
  GameRun run({.data = &data});
  ASSERT_TRUE(BootToMap(run));
  MenuSettings* dialog = OpenSettings(run);
  ASSERT_NE(dialog, nullptr);
  ExpectFaces(dialog->goSoundOn, dialog->goSoundOff, true);  // the first-launch default

  Tap(run, &dialog->gameObject(), "Panel/Sound");
  EXPECT_EQ(Prefs(run).GetInt("Sound", -1), 0);
  EXPECT_EQ(engine::Preferences(Prefs(run).File()).GetInt("Sound", -1), 0);  // flushed to disk
  EXPECT_FLOAT_EQ(SoundVolume(run), -80.0f);
  EXPECT_FALSE(InitScript::sound);
  EXPECT_FLOAT_EQ(AudioManager::Ins->SfxPlayer->Vol(), 0.0f);
  ExpectFaces(dialog->goSoundOn, dialog->goSoundOff, false);
  EXPECT_TRUE(EffectNames(run).empty());  // switched off before its own click could sound

  run.host().RunFor(0.2f);
  Tap(run, &dialog->gameObject(), "Panel/Sound");
  EXPECT_EQ(Prefs(run).GetInt("Sound", -1), 1);
  EXPECT_FLOAT_EQ(SoundVolume(run), 1.0f);
  EXPECT_TRUE(InitScript::sound);
  EXPECT_FLOAT_EQ(AudioManager::Ins->SfxPlayer->Vol(), 1.0f);
  ExpectFaces(dialog->goSoundOn, dialog->goSoundOff, true);
  EXPECT_EQ(EffectNames(run), std::vector<std::string>{"Audio_BtnClick"});  // and on again it clicks

  // Music off while the map music plays keeps the piece running silently; on restarts it.
  ExpectFaces(dialog->goMusicOn, dialog->goMusicOff, true);
  std::vector<engine::AudioVoice> music = Music(run);
  ASSERT_EQ(music.size(), 1u);
  ASSERT_EQ(music[0].clip->name(), "Music_Menu");
  EXPECT_GT(music[0].volume, 0.0f);

  Tap(run, &dialog->gameObject(), "Panel/Music");
  EXPECT_FLOAT_EQ(Prefs(run).GetFloat("Music", -1), 0.0f);
  EXPECT_FALSE(InitScript::music);
  ExpectFaces(dialog->goMusicOn, dialog->goMusicOff, false);
  run.host().RunFor(0.5f);
  music = Music(run);
  ASSERT_EQ(music.size(), 1u);
  EXPECT_EQ(music[0].clip->name(), "Music_Menu");
  EXPECT_FLOAT_EQ(music[0].volume, 0.0f);
  EXPECT_GT(music[0].time, 0.6f);  // the same piece went on

  Tap(run, &dialog->gameObject(), "Panel/Music");
  EXPECT_FLOAT_EQ(Prefs(run).GetFloat("Music", -1), 1.0f);
  EXPECT_FLOAT_EQ(engine::Preferences(Prefs(run).File()).GetFloat("Music", -1), 1.0f);
  EXPECT_TRUE(InitScript::music);
  ExpectFaces(dialog->goMusicOn, dialog->goMusicOff, true);
  music = Music(run);
  ASSERT_EQ(music.size(), 1u);
  EXPECT_EQ(music[0].clip->name(), "Music_Menu");
  EXPECT_GT(music[0].volume, 0.0f);
  EXPECT_LT(music[0].time, 0.2f);  // from its start
}

TEST_F(SettingsTest, OpeningShowsTheLinkButtonsTheConfigurationAllowsAndTheStoredSettings) {
  DataDir data;
  GameRun run({.data = &data});
  ASSERT_TRUE(BootToMap(run));
  int redeems = 0;
  int feedbacks = 0;
  int banners = 0;
  int bannersHidden = 0;
  Links().ShowBannerAds = [&] { ++banners; };
  Links().HideBannerAds = [&] { ++bannersHidden; };

  struct Case {
    bool cdKey;
    bool feedback;
    bool linked;  // something can open the two pages
    bool redeemShown;
    bool feedbackShown;
    bool adornShown;
  };
  const Case cases[] = {
      {false, false, true, false, false, true}, {true, false, true, true, false, true},
      {false, true, true, false, true, true},   {true, true, true, true, true, false},
      {true, true, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "SupportCDKey " << c.cdKey << ", SupportFeedback " << c.feedback << ", linked "
                                    << c.linked);
    GameClient::Client::Ins->Config.SupportCDKey = c.cdKey;
    GameClient::Client::Ins->Config.SupportFeedback = c.feedback;
    MenuSettings::Links() = {};
    if (c.linked) {
      MenuSettings::Links().RedeemCodeDialog = [&] { ++redeems; };
      MenuSettings::Links().OpenFeedback = [&] { ++feedbacks; };
    }
    const int redeemsBefore = redeems;
    const int feedbacksBefore = feedbacks;
    const int bannersBefore = banners;
    const int hiddenBefore = bannersHidden;

    MenuSettings* dialog = OpenSettings(run);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(banners, bannersBefore + 1);
    EXPECT_EQ(dialog->goRedeem->activeSelf(), c.redeemShown);
    EXPECT_EQ(dialog->goFeedback->activeSelf(), c.feedbackShown);
    EXPECT_EQ(dialog->goAdorn->activeSelf(), c.adornShown);
    if (c.redeemShown) Tap(run, &dialog->gameObject(), "Panel/Links/Redeem");
    if (c.feedbackShown) Tap(run, &dialog->gameObject(), "Panel/Links/Feedback");
    EXPECT_EQ(redeems, redeemsBefore + (c.redeemShown ? 1 : 0));
    EXPECT_EQ(feedbacks, feedbacksBefore + (c.feedbackShown ? 1 : 0));

    Tap(run, &dialog->gameObject(), "Panel/Close");
    EXPECT_EQ(MenuSettings::Ins, nullptr);
    ASSERT_FALSE(EffectNames(run).empty());
    EXPECT_EQ(EffectNames(run).back(), "Audio_BtnClick");
    EXPECT_EQ(bannersHidden, hiddenBefore + 1);
    EXPECT_NE(GameRun::Top<LevelBoard>(), nullptr);
  }

  // Opening shows the stored settings, as an earlier run left them, and sets the mixer from them.
  Prefs(run).SetInt("Sound", 0);
  Prefs(run).SetFloat("Music", 0.0f);
  MenuSettings* dialog = OpenSettings(run);
  ASSERT_NE(dialog, nullptr);
  ExpectFaces(dialog->goSoundOn, dialog->goSoundOff, false);
  ExpectFaces(dialog->goMusicOn, dialog->goMusicOff, false);
  EXPECT_FLOAT_EQ(SoundVolume(run), -80.0f);
  // The back key closes it.
  run.host().PressKey(engine::Key::Escape);
  run.host().Step();
  EXPECT_EQ(MenuSettings::Ins, nullptr);
  EXPECT_NE(GameRun::Top<LevelBoard>(), nullptr);
}

TEST_F(SettingsTest, ThePauseClosesOntoTheBoardAndLeavingGoesToTheMapWithoutBoostsOrANextLevel) {
  DataDir data;
  GameRun run({.data = &data});
  ASSERT_TRUE(BootToMap(run));
  std::vector<std::string> ads;
  Links().ShowInterAds = [&](const std::string& placement) { ads.push_back(placement); };
  ASSERT_TRUE(EnterLevel(run));
  ASSERT_TRUE(run.host().RunUntil([] { return GameRun::Top<GameBoard>() != nullptr; }, 3));  // the banner went
  EXPECT_EQ(run.game().Stamina.NowValue(), 4);
  BoostVariables::AimBoost = true;
  BoostVariables::ExtraSwitchBallsBoost = true;

  // Continue, then the back key: each closes the dialog and the game board is on top again.
  for (bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "back key" : "continue");
    MenuPause* pause = OpenPause(run);
    ASSERT_NE(pause, nullptr);
    ASSERT_NE(GameBoard::Ins, nullptr);
    if (byKey) {
      run.host().PressKey(engine::Key::Escape);
      run.host().Step();
    } else {
      Tap(run, &pause->gameObject(), "Panel/Continue");
      ASSERT_FALSE(EffectNames(run).empty());
      EXPECT_EQ(EffectNames(run).back(), "Audio_BtnClick");
    }
    EXPECT_EQ(MenuPause::Ins, nullptr);
    EXPECT_EQ(GameRun::Top<MenuPause>(), nullptr);
    EXPECT_NE(GameRun::Top<GameBoard>(), nullptr);
    EXPECT_EQ(run.engine().activeSceneName(), "Game");
  }
  EXPECT_EQ(ads, (std::vector<std::string>{"pause", "pause"}));
  EXPECT_TRUE(BoostVariables::AimBoost && BoostVariables::ExtraSwitchBallsBoost);

  // The faces show the stored settings here too, so the first tap on a switch always changes it.
  Prefs(run).SetFloat("Music", 0.0f);
  AudioManager::Ins->MusicPlayer->SetVol(0.0f);
  MenuPause* pause = OpenPause(run);
  ASSERT_NE(pause, nullptr);
  ExpectFaces(pause->goSoundOn, pause->goSoundOff, true);
  ExpectFaces(pause->goMusicOn, pause->goMusicOff, false);
  ASSERT_EQ(Music(run).size(), 1u);
  EXPECT_EQ(Music(run)[0].clip->name(), "Music_Game");
  EXPECT_FLOAT_EQ(Music(run)[0].volume, 0.0f);
  // Inside a level too, music back on restarts the menu music.
  Tap(run, &pause->gameObject(), "Panel/Music");
  EXPECT_FLOAT_EQ(Prefs(run).GetFloat("Music", -1), 1.0f);
  ExpectFaces(pause->goMusicOn, pause->goMusicOff, true);
  ASSERT_EQ(Music(run).size(), 1u);
  EXPECT_EQ(Music(run)[0].clip->name(), "Music_Menu");
  EXPECT_LT(Music(run)[0].time, 0.2f);

  Tap(run, &pause->gameObject(), "Panel/Leave");
  EXPECT_FALSE(BoostVariables::AimBoost);
  EXPECT_FALSE(BoostVariables::ExtraSwitchBallsBoost);
  ASSERT_TRUE(run.host().RunUntil(
      [&] { return run.engine().activeSceneName() == "Empty" && GameRun::Find<LevelBoard>() && ModLoad::Ins->Empty(); },
      2));
  EXPECT_EQ(MenuPause::Ins, nullptr);
  EXPECT_TRUE(UI::Ins->Interface()->IsFromGame);
  EXPECT_FALSE(UI::Ins->Interface()->IsNeedNext);
  EXPECT_EQ(GameRun::Top<MenuPlay>(), nullptr);  // no next-level offer
  EXPECT_NE(GameRun::Top<LevelBoard>(), nullptr);
  EXPECT_EQ(run.game().Stamina.NowValue(), 4);  // the life spent on starting is not returned
}

// Screenshots of the settings dialog (the default configuration, then with both link buttons) and of
// the pause dialog, in the three languages, written to the folder FIZZ_UI_SHOTS names.
TEST_F(SettingsTest, ScreenshotsInEveryLanguage) {
  FIZZ_SKIP_WITHOUT_SHOTS();
  const fs::path dir = ShotsFolder();
  for (const ShotLanguage& lang : kShotLanguages) {
    SCOPED_TRACE(lang.name);
    TearDown();
    SetUp();
    MenuSettings::Links().OpenFeedback = [] {};
    MenuSettings::Links().RedeemCodeDialog = [] {};
    DataDir data;
    GameRun run({.language = lang.device, .art = Art::All, .data = &data});
    ASSERT_TRUE(BootToMap(run));
    MenuSettings* settings = OpenSettings(run);
    ASSERT_NE(settings, nullptr);
    run.host().RunFor(0.4f);
    ASSERT_TRUE(run.Shot(dir / lang.name / "settings.png"));
    Tap(run, &settings->gameObject(), "Panel/Sound");
    Tap(run, &settings->gameObject(), "Panel/Close");

    GameClient::Client::Ins->Config.SupportCDKey = true;
    settings = OpenSettings(run);
    ASSERT_NE(settings, nullptr);
    run.host().RunFor(0.4f);
    ASSERT_TRUE(run.Shot(dir / lang.name / "settings_all_links.png"));
    Tap(run, &settings->gameObject(), "Panel/Close");

    ASSERT_TRUE(EnterLevel(run));
    run.host().RunFor(2.0f);  // the level-start banner goes
    ASSERT_NE(OpenPause(run), nullptr);
    run.host().RunFor(0.4f);
    ASSERT_TRUE(run.Shot(dir / lang.name / "pause.png"));
  }
}

}  // namespace
}  // namespace GameUI::Testing
