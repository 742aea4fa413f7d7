#include "game/ui/GameUIInterface.h"

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "game/board/LevelData.h"
#include "game/progress/GameModule.h"
#include "game/ui/GameBoard.h"
#include "game/ui/LoadBoard.h"
#include "game/ui/Modules.h"
#include "game/ui/ScreenLinks.h"

namespace GameUI {

LevelCounter* LevelCounter::Ins = nullptr;

namespace {

void CloseLoadBoard() {
  if (ModLoad::Ins && !ModLoad::Ins->Empty()) ModLoad::Ins->Back(true);
}

void Call(const std::function<void()>& fn) {
  if (fn) fn();
}

}  // namespace

bool GameUIInterface::LevelLoads(int level) {
  const LevelData kept = LevelData::Current();
  // Colours drawn for the check come from a random source of their own, so the level played
  // afterwards draws exactly what it would have drawn without it.
  engine::Random scratch;
  const bool loads = LevelData::LoadDataFromLocal(level, scratch).ok();
  LevelData::Current() = kept;
  return loads;
}

void GameUIInterface::StarGame() { StartRoutine(StarGameRoutine()); }

engine::Routine GameUIInterface::StarGameRoutine() {
  LoadBoard::Show();
  co_await engine::Seconds(kStepSeconds);
  GameClient::GameModule* game = Progress();
  LevelData::GetTargetOnLevel(game ? game->CurrentLevel : 1);
  engine::Ref<GameUIInterface> self = this;
  engine().LoadSceneAsync("Game", [self] {
    if (self) self->StartRoutine(self->AfterGameLoaded());
  });
}

engine::Routine GameUIInterface::AfterGameLoaded() {
  GameBoard::show();
  co_await engine::Seconds(kStepSeconds);
  CloseLoadBoard();
  Call(Links().ShowBannerAds);
  Call(Links().PlayGameMusic);
}

void GameUIInterface::ExitGame(bool isNextLevel) {
  IsFromGame = true;
  IsNeedNext = isNextLevel;
  ExitGameToLevel();
}

void GameUIInterface::ExitGameToLevel() { StartRoutine(ExitRoutine()); }

engine::Routine GameUIInterface::ExitRoutine() {
  LoadBoard::Show();
  co_await engine::Seconds(kStepSeconds);
  if (ModMenu* menu = ModMenu::Ins) {
    // Back one screen, and on until the game board's page is gone (a banner may still be up over it).
    if (!menu->Empty()) menu->Back(true);
    while (menu->Contains(GameBoard::Group)) menu->Back(true);
  }
  engine().LoadSceneAsync("Empty", [] {
    CloseLoadBoard();
    Call(Links().HideBannerAds);
    Call(Links().PlayMenuMusic);
  });
}

}  // namespace GameUI
