#pragma once
// The end-of-level dialogs that lead back to the map: the failure screen, the end dialog after the
// last level, and the tutorial card.

#include "game/ui/outcome/OutcomeScreen.h"

namespace GameUI {

class MenuFailed : public OutcomeScreen {
 public:
  // Overlays "UI/Menu/MenuFailed" on ModMenu.
  static void show();
  // Map / back key: closes, resets the boost flags and returns to the map without the next level.
  // The life spent on the level is not given back.
  void BtnGoToMap();

  void DeclareBindings(engine::TemplateBindings& bindings) override;

 protected:
  void OnBackKey() override { BtnGoToMap(); }
};

class ArriveEnd : public OutcomeScreen {
 public:
  // Overlays "UI/Menu/AlphaBGBlock", "UI/Menu/ArriveEnd" and "UI/Menu/TopBoard" on ModMenu.
  static void show();
  // OK / back key: closes and returns to the map without the next level.
  void BtnOK();

  void DeclareBindings(engine::TemplateBindings& bindings) override;

 protected:
  void OnBackKey() override { BtnOK(); }
};

class Tutorial : public OutcomeScreen {
 public:
  // Overlays "UI/Menu/Tutorial" on ModMenu.
  static void show();
  // OK / back key: closes the card.
  void BtnOK();

  void DeclareBindings(engine::TemplateBindings& bindings) override;

 protected:
  void OnBackKey() override { BtnOK(); }
};

}  // namespace GameUI
