// The program's own scenes, end to end and headless: the title, the map, the start dialog, and the
// real board of level 1 with the game board display over it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/GameLinks.h"
#include "app/MenuScene.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/UISystem.h"
#include "engine/testing/TestHost.h"
#include "game/board/GameScene.h"
#include "game/board/creatorBall.h"
#include "game/client/Client.h"
#include "game/play/mainscript.h"
#include "game/progress/GameModule.h"
#include "game/ui/GameBoard.h"
#include "game/ui/LevelBoard.h"
#include "game/ui/MainBoard.h"
#include "game/ui/MenuPlay.h"
#include "game/ui/Modules.h"

namespace {

template <class T>
T* Top() {
  if (!GameUI::ModMenu::Ins) return nullptr;
  ZynUI::UIGroupPtr group = GameUI::ModMenu::Ins->TopGroup();
  if (!group) return nullptr;
  for (const ZynUI::UIItem& item : group->Items) {
    if (item.Instance && item.Instance->activeInHierarchy()) {
      if (T* t = item.Instance->GetComponent<T>()) return t;
    }
  }
  return nullptr;
}

void TapOn(engine::TestHost& host, engine::GameObject* element) {
  ASSERT_NE(element, nullptr);
  auto* rt = element->GetComponent<engine::RectTransform>();
  ASSERT_NE(rt, nullptr);
  host.engine().GetSystem<engine::UISystem>()->UpdateLayout();
  host.Tap(rt->ScreenRect().center());
  host.Step(3);
}

TEST(Journey, FromTheTitleOntoTheBoardOfLevelOne) {
  GameClient::Client::ResetModuleFactories();
  GameClient::Client::Hooks() = {};
  engine::TestHost host;
  engine::Engine& engine = host.engine();
  engine::LoadAtlases(engine);
  GameClient::GameModule::Install();
  mainscript::InstallPlayRules();
  app::LinkGame();
  engine.RegisterScene("Menu", app::BuildMenuScene);
  engine.RegisterScene("Game", BuildGameScene);
  engine.RegisterScene("Empty", [](engine::Engine&) {});

  ASSERT_TRUE(host.LoadScene("Menu"));
  ASSERT_TRUE(host.RunUntil(
      [] { return Top<GameUI::MainBoard>() != nullptr && GameUI::ModLoad::Ins && GameUI::ModLoad::Ins->Empty(); }, 5));
  TapOn(host, Top<GameUI::MainBoard>()->gameObject().FindChild("Play"));
  ASSERT_TRUE(host.RunUntil(
      [] { return Top<GameUI::LevelBoard>() != nullptr && GameUI::ModLoad::Ins && GameUI::ModLoad::Ins->Empty(); }, 3));

  GameUI::LevelBoard* map = Top<GameUI::LevelBoard>();
  ASSERT_NE(map->Point(1), nullptr);
  TapOn(host, map->Point(1)->gameObject().FindChild("Point"));
  ASSERT_NE(Top<GameUI::MenuPlay>(), nullptr);
  TapOn(host, Top<GameUI::MenuPlay>()->gameObject().FindChild("Panel/Play"));

  ASSERT_TRUE(host.RunUntil(
      [&] { return engine.activeSceneName() == "Game" && creatorBall::Instance && GameUI::GameBoard::Ins; }, 5));
  host.RunFor(2);
  EXPECT_EQ(GameClient::Client::Ins->Game->Stamina.NowValue(), 4);
  EXPECT_GT(engine.FindGameObjectsWithTag("Ball").size(), 30u);
  EXPECT_FALSE(host.log().Contains(engine::LogLevel::Exception, ""));

  if (const char* shot = std::getenv("FIZZ_JOURNEY_SHOT")) {
    EXPECT_TRUE(host.Screenshot(shot));
  }
  mainscript::RemovePlayRules();
  GameClient::Client::ResetModuleFactories();
  GameClient::Client::Hooks() = {};
}

}  // namespace
