#include "app/Program.h"

#include "app/ArtSheetScene.h"
#include "app/GameLinks.h"
#include "app/MenuScene.h"
#include "engine/core/Engine.h"
#include "engine/runtime/Platform.h"
#include "engine/runtime/Runtime.h"
#include "game/board/GameScene.h"
#include "game/board/LevelData.h"
#include "game/play/mainscript.h"
#include "game/progress/GameModule.h"

namespace app {

void BootProgram(engine::Engine& engine) {
  GameClient::GameModule::Install();
  mainscript::InstallPlayRules();
  LinkGame();
  engine.RegisterScene("Menu", BuildMenuScene);
  engine.RegisterScene("Empty", [](engine::Engine&) {});
  engine.RegisterScene("Game", BuildGameScene);
  engine.RegisterScene("ArtSheet", BuildArtSheetScene);
  engine::LoadAtlases(engine);
  // Level files are read long before a board is built (the map's start dialog shows a level's pets),
  // so the level store reads from the shipped resources from the start.
  if (auto* platform = engine.GetSystem<engine::Platform>())
    LevelData::SetResourceRoot(platform->paths().ResourcesDir());
}

}  // namespace app
