/*
 * Carries a failed level to either a revive or the failure screen. The banner's buy button closes
 * it and opens the offer, while closing the banner or the offer leads to MenuFailed. Paying with
 * gems and watching a video both end in GiveBalls, which raises the level's limit and hands
 * control back through the game status. Price and ball count come from Outcome.
 */
#include "game/ui/outcome/BuyExtraBallsDialog.h"

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/board/LevelData.h"
#include "game/client/LocalizedUtil.h"
#include "game/client/StatEvent.h"
#include "game/play/GameEvent.h"
#include "game/progress/GameModule.h"
#include "game/progress/InitScript.h"
#include "game/ui/Modules.h"
#include "game/ui/ScreenLinks.h"
#include "game/ui/Widgets.h"
#include "game/ui/outcome/MenuFailed.h"

namespace GameUI {

namespace {

// The named event of a revive, with how it was paid for.
void Revived(const char* paidWith) {
  auto params = ZynPlugin::Data::Json::JObject::New();
  params->Set("level", Outcome::SessionLevel());
  params->Set("paid", paidWith);
  GameClient::StatEvent::Revive.Trigger(params);
}

}  // namespace

void BuyExtraBallsDialog::Show() {
  if (ModMenu::Ins) {
    ModMenu::Ins->Overlay(std::vector<std::string>{"UI/Menu/BuyExtraBallsDialog", "UI/Menu/TopBoard"});
  }
}

void BuyExtraBallsDialog::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("txtBuyTip", txtBuyTip);
  bindings.Bind("txtPrice", txtPrice);
  bindings.Handler("BtnBuyBalls", [this] { BtnBuyBalls(); });
  bindings.Handler("BtnWatchAds", [this] { BtnWatchAds(); });
  bindings.Handler("BtnClose", [this] { BtnClose(); });
}

void BuyExtraBallsDialog::OnUIShow(const ZynUI::UIArgs& /*args*/) {
  addMoves = Outcome::ExtraMoves();
  const int cost = Outcome::FailedCost();
  // A cost of -1 means there are no level settings. It is shown as 0 to keep a negative price off
  // the screen, but BtnBuyBalls reads the cost again and refuses, so that 0 never gives free
  // balls.
  if (cost < 0) engine::Log::Error("BuyExtraBallsDialog: no level settings, nothing can be bought");
  const int shownCost = cost < 0 ? 0 : cost;
  if (txtBuyTip) txtBuyTip->text = ZynPlugin::Localization::LocalizedUtil::t(" Extra_balls", shownCost, addMoves);
  if (txtPrice) txtPrice->text = std::to_string(shownCost);
}

void BuyExtraBallsDialog::BtnBuyBalls() {
  const int cost = Outcome::FailedCost();
  GameClient::GameModule* game = Progress();
  if (cost < 0 || !game) {
    engine::Log::Error("BuyExtraBallsDialog: no level settings or progress, nothing bought");
    return;
  }
  // Having exactly the price is enough: at a cost of 10, 10 gems buy the balls and 9 open the
  // shop.
  if (game->Gems < cost) {
    Open(Links().MenuCurrencyShop);
    CommonTip::Show(Outcome::Text("UI_LUCKYTURNUPGRADEDIALOG_BTNOK"));
    return;
  }
  InitScript::SpendGems(cost);
  Revived("gems");
  // Uses the count stored when the offer was shown, so the player gets the number in the tip. The
  // video path reads the count afresh when the video ends.
  GiveBalls(addMoves);
}

void BuyExtraBallsDialog::BtnWatchAds() {
  if (!Outcome::VideoReady()) {
    CommonTip::Show(Outcome::Text("Video_ad_is_not_ready"));
    return;
  }
  engine::Ref<BuyExtraBallsDialog> self = this;
  Links().ShowVideoAds([self] {
    // Only while the offer is still up: closed meanwhile, the level has already moved on.
    if (!self) return;
    Revived("video");
    self->GiveBalls(Outcome::ExtraMoves());
  });
}

void BuyExtraBallsDialog::GiveBalls(int balls) {
  CloseSelf();
  // Raises the limit before the status changes, so play resumes with the balls already counted: a
  // limit of 0 and 5 balls give 5.
  LevelData::SetLimitAmount(LevelData::LimitAmount() + static_cast<float>(balls));
  GameEvent::SetStatus(GameState::WaitAfterClose);
}

void BuyExtraBallsDialog::BtnClose() {
  // Closing comes first because CloseSelf also closes whatever lies over this screen, which would
  // include a failure screen opened earlier.
  CloseSelf();
  MenuFailed::show();
}

void PreFailedBanner::show() {
  if (ModMenu::Ins) ModMenu::Ins->Overlay(std::vector<std::string>{"UI/Menu/PreFailedBanner"});
}

void PreFailedBanner::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("txtAddMoves", txtAddMoves);
  bindings.Handler("BtnBuy5Balls", [this] { BtnBuy5Balls(); });
  bindings.Handler("BtnClose", [this] { BtnClose(); });
}

void PreFailedBanner::Update() {
  addMoves = Outcome::ExtraMoves();
  if (txtAddMoves) txtAddMoves->text = "+" + std::to_string(addMoves);
}

void PreFailedBanner::BtnBuy5Balls() {
  CloseSelf();
  BuyExtraBallsDialog::Show();
}

void PreFailedBanner::BtnClose() {
  CloseSelf();
  MenuFailed::show();
}

}  // namespace GameUI
