#pragma once
// The level start dialog: the level's number and best stars, and the play button.

#include <vector>

#include "engine/canvas/Text.h"
#include "engine/core/Ref.h"
#include "game/ui/stack/UIBehaviour.h"

namespace GameUI {

class MenuPlay : public ZynUI::UIBehaviour, public ZynUI::UIShowArgs<MenuPlay, int> {
 public:
  std::vector<engine::Ref<engine::GameObject>> stars;
  engine::Ref<engine::Text> txtLv;
  int levelIndex = 0;

  // Overlays "UI/Menu/AlphaBG" and "UI/Menu/MenuPlay" with the level number.
  static void show(int levelIndex);
  // Keeps the level, shows its best stars, "Level" with its number and the pets it holds.
  void OnUIShowArgs(int level);
  // A level whose file does not load: the dialog closes and a tip says so; no life is spent and the map
  // stays. Without lives: the lives shop (below CapOfLife), or a tip with the time to the next life
  // while there is no shop. With one: a life is spent, the dialog closes, the level becomes
  // CurrentLevel and the game starts.
  void BtnPlay();

  void DeclareBindings(engine::TemplateBindings& bindings) override;

 private:
  static constexpr float kPetSpacing = 180;
  void ShowPets(int level);
};

}  // namespace GameUI
