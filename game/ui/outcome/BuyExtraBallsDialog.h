#pragma once
// The out-of-moves offer of extra balls (for gems or for a rewarded video) and its banner form.
// The price and the number of balls come from the level settings (FailedCost, ExtraFailedMoves; VIP
// players get 2 more balls).

#include "engine/canvas/Text.h"
#include "engine/core/Ref.h"
#include "game/ui/outcome/OutcomeScreen.h"

namespace GameUI {

class BuyExtraBallsDialog : public OutcomeScreen {
 public:
  engine::Ref<engine::Text> txtBuyTip;
  engine::Ref<engine::Text> txtPrice;
  int addMoves = 0;

  // Overlays "UI/Menu/BuyExtraBallsDialog" with "UI/Menu/TopBoard" on ModMenu.
  static void Show();

  // addMoves, the " Extra_balls" text ({0} the price, {1} the balls) and the price.
  void OnUIShow(const ZynUI::UIArgs& args) override;

  // Too few gems: the gem shop (when linked) and the "not enough gems" tip; the offer stays and
  // nothing is spent. Otherwise the gems are spent, the balls added, the status becomes
  // WaitAfterClose and the offer closes. Nothing (logged) without level settings.
  void BtnBuyBalls();
  // Without a ready video a tip; otherwise the video, and only once it was watched: the offer closes,
  // the balls are added and the status becomes WaitAfterClose.
  void BtnWatchAds();
  // Close / back key: the offer closes and the failure screen shows.
  void BtnClose();

  void DeclareBindings(engine::TemplateBindings& bindings) override;

 protected:
  void OnBackKey() override { BtnClose(); }

 private:
  // Closes the offer, adds the balls and lets the player shoot again (after the 1 s wait).
  void GiveBalls(int balls);
};

// The banner form of the offer: the balls on offer (kept current every frame), a button to the
// offer and a close button to the failure screen.
class PreFailedBanner : public OutcomeScreen {
 public:
  engine::Ref<engine::Text> txtAddMoves;
  int addMoves = 0;

  // Overlays "UI/Menu/PreFailedBanner" on ModMenu.
  static void show();

  // Closes the banner and shows the offer.
  void BtnBuy5Balls();
  // Close / back key: closes the banner and shows the failure screen.
  void BtnClose();

  void DeclareBindings(engine::TemplateBindings& bindings) override;

 protected:
  void Update() override;
  void OnBackKey() override { BtnClose(); }
};

}  // namespace GameUI
