/*
 * Sells one step of the wheel's multiplier. Refresh only previews the step from the module's
 * values; BtnOK makes its own checks, closes the dialog, lets the module carry out the upgrade and
 * then redraws the wheel, if one is open.
 */
#include "game/ui/daily/LuckyTurnUpgradeDialog.h"

#include <string>
#include <vector>

#include "game/client/Client.h"
#include "game/client/LocalizedUtil.h"
#include "game/progress/GameModule.h"
#include "game/progress/daily/LuckyTurnModule.h"
#include "game/ui/Modules.h"
#include "game/ui/Widgets.h"
#include "game/ui/daily/LuckyTurnDialog.h"

namespace GameUI {

using GameClient::LuckyTurnModule;
using ZynPlugin::Localization::LocalizedArg;
using ZynPlugin::Localization::LocalizedUtil;

namespace {

LuckyTurnModule* Module() { return GameClient::Client::Ins ? GameClient::Client::Ins->LuckyTurn : nullptr; }

// A multiplier in the plain number text ("1", "1.5").
std::string Times(float value) { return "x" + LocalizedArg(value).text(); }

}  // namespace

void LuckyTurnUpgradeDialog::Show() {
  if (!ModMenu::Ins || Ins) return;
  ModMenu::Ins->Overlay(std::vector<std::string>{"UI/Menu/AlphaBG", "UI/Menu/LuckyTurnUpgradeDialog"});
}

void LuckyTurnUpgradeDialog::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("txtBefore", txtBefore);
  bindings.Bind("txtAfter", txtAfter);
  bindings.Bind("txtCost", txtCost);
  bindings.Handler("BtnOK", [this] { BtnOK(); });
}

void LuckyTurnUpgradeDialog::OnUIShow(const ZynUI::UIArgs& /*args*/) { Refresh(); }

void LuckyTurnUpgradeDialog::Refresh() {
  LuckyTurnModule* turn = Module();
  // Without a module the multiplier counts as 1, so the preview reads x1 and x1.5.
  const float now = turn ? turn->UpgradeTimes.Get() : 1.0f;
  const float after = now >= LuckyTurnModule::MaxUpgradeTimes ? now : now + LuckyTurnModule::UpgradeValue;
  if (txtBefore) txtBefore->text = Times(now);
  if (txtAfter) txtAfter->text = Times(after);
  if (txtCost) txtCost->text = "x" + std::to_string(LuckyTurnModule::UpgradeCost);
}

void LuckyTurnUpgradeDialog::BtnOK() {
  LuckyTurnModule* turn = Module();
  GameClient::GameModule* game = GameClient::Client::Ins ? GameClient::Client::Ins->Game : nullptr;
  if (!turn || !game) return;
  // The first refusal that applies gives the only tip: with 4 gems at the ceiling, the player
  // hears about the gems.
  if (game->Gems < LuckyTurnModule::UpgradeCost) {
    CommonTip::Show(LocalizedUtil::t("UI_LUCKYTURNUPGRADEDIALOG_BTNOK"));
    return;
  }
  if (turn->UpgradeTimes >= LuckyTurnModule::MaxUpgradeTimes) {
    CommonTip::Show(LocalizedUtil::t("UI_LUCKYTURNUPGRADEDIALOG_BTNOK_1"));
    return;
  }
  if (turn->TurnsLeft() <= 0) {
    CommonTip::Show(LocalizedUtil::t("UI_LUCKYTURNITEM_BTNADS"));
    return;
  }
  if (ModMenu::Ins) ModMenu::Ins->Back(true);
  // Without a completed upgrade neither the wheel nor the tip may announce one.
  if (!turn->Upgrade()) return;
  if (LuckyTurnDialog::Ins) LuckyTurnDialog::Ins->RefreshInfo();
  // The bonus is the part above 1: after a step from 1.5 to 2 the tip is given 1.
  CommonTip::Show(LocalizedUtil::t("UI_LUCKYTURNUPGRADEDIALOG_BTNOK_2", turn->UpgradeTimes - 1.0f));
}

}  // namespace GameUI
