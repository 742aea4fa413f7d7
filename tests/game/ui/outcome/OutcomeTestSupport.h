#pragma once
// A run of the game inside level 1 for the result screens: the interface's way into a level, then the
// level's status machine and session controller, with the result screens installed and their links
// recorded.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../UiTestSupport.h"
#include "game/board/LevelData.h"
#include "game/play/BoostVariables.h"
#include "game/play/GameEvent.h"
#include "game/play/mainscript.h"
#include "game/ui/GameBoard.h"
#include "game/ui/GameUIInterface.h"
#include "game/ui/LevelBoard.h"
#include "game/ui/MenuPlay.h"
#include "game/ui/TopBoard.h"
#include "game/ui/Widgets.h"
#include "game/ui/outcome/InstallOutcome.h"

namespace GameUI::Testing {

class OutcomeTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ResetOutcome();
    InstallOutcome();
    Links().PlayEffect = [this](const std::string& clip) { clips.push_back(clip); };
  }
  void TearDown() override {
    ResetOutcome();
    UiTest::TearDown();
  }

  static void ResetOutcome() {
    GameEvent::Links() = {};
    mainscript::Score = 0;
    BoostVariables::ResetBoosts();
    LevelData::SetSessionLink({});
  }

  // Boots, opens the map, enters level 1 the way the map does and adds the level's status machine
  // and session controller, with the level-start banner closed.
  static bool EnterLevel(GameRun& run) {
    if (!run.Boot()) return false;
    MainBoard* title = GameRun::Top<MainBoard>();
    engine::GameObject* play = title ? title->gameObject().FindChild("Play") : nullptr;
    if (!play) return false;
    run.TapOn(*play);
    if (!run.host().RunUntil([] { return GameRun::Find<LevelBoard>() && ModLoad::Ins->Empty(); }, 2)) return false;
    run.game().CurrentLevel = 1;
    LevelData::SessionLink link;
    link.progressLevel = [] { return GameClient::Client::Ins ? GameClient::Client::Ins->Game->CurrentLevel : 0; };
    LevelData::SetSessionLink(link);
    UI::Ins->Interface()->StarGame();
    if (!run.host().RunUntil([] { return GameRun::Top<PreTutorial>() && ModLoad::Ins->Empty(); }, 2)) return false;
    GameRun::Top<PreTutorial>()->Stop();  // the level-start banner, cut short
    run.host().Step();
    if (!GameRun::Top<GameBoard>()) return false;
    run.engine().CreateObject("GameEvent")->AddComponent<GameEvent>();
    run.engine().CreateObject("mainscript")->AddComponent<mainscript>();
    run.host().Step();
    if (!GameEvent::Instance || !mainscript::Instance) return false;
    mainscript::Instance->currentLevel = 1;
    return true;
  }

  // Taps the node at path below the screen's object.
  template <class Screen>
  static void Tap(GameRun& run, Screen* screen, const std::string& path) {
    ASSERT_NE(screen, nullptr);
    engine::GameObject* node = screen->gameObject().FindChild(path);
    ASSERT_NE(node, nullptr) << path;
    ASSERT_TRUE(node->activeInHierarchy()) << path;
    run.TapOn(*node);
  }

  // Runs until the map shows again after leaving the level.
  static bool BackOnMap(GameRun& run) {
    return run.host().RunUntil(
        [&] { return run.engine().activeSceneName() == "Empty" && GameRun::Find<LevelBoard>() && ModLoad::Ins->Empty(); },
        3);
  }

  // A tap on the level's boost button under the screen lands on the screen instead.
  template <class Screen>
  static bool BlocksTheLevel(GameRun& run, Screen* screen) {
    GameBoard* board = GameBoard::Ins;
    engine::GameObject* boost = board ? board->gameObject().FindChild("Boosts/BoostAim") : nullptr;
    if (!screen || !boost) return false;
    run.ui().UpdateLayout();
    engine::GameObject* hit = run.ui().Raycast(boost->GetComponent<engine::RectTransform>()->ScreenRect().center());
    for (engine::GameObject* o = hit; o; o = o->parent()) {
      if (o == &screen->gameObject()) return true;
    }
    return false;
  }

  static std::string TipText() { return CommonTip::Ins && CommonTip::Ins->Content ? CommonTip::Ins->Content->text : ""; }
  static bool TipShown() { return CommonTip::Ins && CommonTip::Ins->gameObject().activeSelf(); }

  long Played(const std::string& clip) const { return std::count(clips.begin(), clips.end(), clip); }

  std::vector<std::string> clips;
};

}  // namespace GameUI::Testing
