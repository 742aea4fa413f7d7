/*
 * Covers ModLoad with the loading screen and later swaps it for the board of the active scene.
 */
#include "game/ui/LoadBoard.h"

#include "engine/core/Engine.h"
#include "game/ui/GameBoard.h"
#include "game/ui/LevelBoard.h"
#include "game/ui/Modules.h"

namespace GameUI {

ZynUI::UIGroupPtr LoadBoard::Group;

void LoadBoard::Show() {
  if (ModLoad::Ins) Group = ModLoad::Ins->Cover(std::vector<std::string>{"UI/Load/LoadBoard"});
}

// Without a ModLoad the going back is skipped but the board still opens; a scene with another name
// opens none.
void LoadBoard::Close() {
  if (ModLoad::Ins) ModLoad::Ins->Back(true);
  const std::string& scene = engine().activeSceneName();
  if (scene == "Empty") {
    LevelBoard::show();
  } else if (scene == "game") {
    GameBoard::show();
  }
}

void LoadBoard::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Handler("Close", [this] { Close(); });
}

}  // namespace GameUI
