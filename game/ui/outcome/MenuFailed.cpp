/*
 * Holds three small dialogs, each with one button that the back key also triggers. The failure and
 * end dialogs close themselves and then leave through Outcome::ReturnToMap without asking for the
 * next level, while the tutorial card only closes.
 */
#include "game/ui/outcome/MenuFailed.h"

#include <string>
#include <vector>

#include "game/play/BoostVariables.h"
#include "game/ui/Modules.h"

namespace GameUI {

void MenuFailed::show() {
  if (ModMenu::Ins) ModMenu::Ins->Overlay(std::vector<std::string>{"UI/Menu/MenuFailed"});
}

void MenuFailed::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Handler("BtnGoToMap", [this] { BtnGoToMap(); });
}

void MenuFailed::BtnGoToMap() {
  CloseSelf();
  // Clears the boosts before leaving, so that flags set for the lost level don't carry over to the
  // next one. ArriveEnd leaves them as they are.
  BoostVariables::ResetBoosts();
  Outcome::ReturnToMap(false);
}

void ArriveEnd::show() {
  if (ModMenu::Ins) {
    ModMenu::Ins->Overlay(std::vector<std::string>{"UI/Menu/AlphaBGBlock", "UI/Menu/ArriveEnd", "UI/Menu/TopBoard"});
  }
}

void ArriveEnd::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Handler("BtnOK", [this] { BtnOK(); });
}

void ArriveEnd::BtnOK() {
  CloseSelf();
  Outcome::ReturnToMap(false);
}

void Tutorial::show() {
  if (ModMenu::Ins) ModMenu::Ins->Overlay(std::vector<std::string>{"UI/Menu/Tutorial"});
}

void Tutorial::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Handler("BtnOK", [this] { BtnOK(); });
}

void Tutorial::BtnOK() { CloseSelf(); }

}  // namespace GameUI
