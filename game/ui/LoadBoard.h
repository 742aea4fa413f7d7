#pragma once
// The loading board: covers everything on ModLoad during start-up and scene changes.

#include "game/ui/stack/UIBehaviour.h"
#include "game/ui/stack/UIStack.h"

namespace GameUI {

class LoadBoard : public ZynUI::UIBehaviour {
 public:
  // The group of the last Show.
  static ZynUI::UIGroupPtr Group;

  // Covers ModLoad with "UI/Load/LoadBoard" and keeps the group.
  static void Show();
  // For the board's template (no code calls it): goes back on ModLoad with destruction, then opens the
  // board of the active scene: the map in "Empty", the game board in "game".
  void Close();

  void DeclareBindings(engine::TemplateBindings& bindings) override;
};

}  // namespace GameUI
