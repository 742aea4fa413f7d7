// The out-of-moves offer (gems, video, close), its banner form and the failure screen, through taps
// and the back key inside level 1.

#include <gtest/gtest.h>

#include "OutcomeTestSupport.h"
#include "game/board/LevelEditorBase.h"
#include "game/ui/outcome/BuyExtraBallsDialog.h"
#include "game/ui/outcome/MenuFailed.h"

namespace GameUI::Testing {
namespace {

// Plays through running out of moves in level 1, from the offer or its banner to either resumed
// play or the failure screen. The fixture spends the moves, sets the PreFailed status and opens
// the offer through the loss sequence's link. Paying gems or finishing a video adds balls and
// moves the status to WaitAfterClose, while closing or the back key leads to the failure screen
// and from there to the map. Moves, status, gems and boosts are shared state that the tests read
// before and after each action to show what changed and what did not.
class ExtraBallsTest : public OutcomeTest {
 protected:
  // The loss sequence's call, with the moves spent.
  static BuyExtraBallsDialog* OpenOffer() {
    // Zero moves and PreFailed form the baseline: a refused offer must leave both as they are, and
    // an accepted one makes the limit equal to exactly the balls given.
    LevelData::SetLimitAmount(0);
    GameEvent::SetStatus(GameState::PreFailed);
    if (!GameEvent::Links().ShowExtraBalls) return nullptr;
    GameEvent::Links().ShowExtraBalls();
    return GameRun::Find<BuyExtraBallsDialog>();
  }
  static bool OfferOpen() { return GameRun::Find<BuyExtraBallsDialog>() != nullptr; }
};

TEST_F(ExtraBallsTest, TooFewGemsOpenTheGemShopAndATipAndChangeNothing) {
  GameRun run({});
  ASSERT_TRUE(EnterLevel(run));
  int shops = 0;
  Links().MenuCurrencyShop = [&] { ++shops; };
  // One gem short of the price of 9, the closest case that must still be refused.
  run.game().Gems = 8;

  BuyExtraBallsDialog* offer = OpenOffer();
  ASSERT_NE(offer, nullptr);
  // Remembered to show that the refusal leaves the same menu group on top. The shop link merely
  // counts its calls here, so no real shop covers the offer.
  ZynUI::UIGroupPtr group = ModMenu::Ins->TopGroup();
  EXPECT_EQ(offer->addMoves, 5);
  EXPECT_EQ(offer->txtBuyTip->text, "Out of balls! Get 5 more balls for 9 gems?");
  EXPECT_EQ(offer->txtPrice->text, "9");
  // The gems-and-lives bar opens with the offer, above it.
  EXPECT_NE(GameRun::Top<TopBoard>(), nullptr);
  EXPECT_TRUE(BlocksTheLevel(run, offer));

  Tap(run, offer, "Panel/Buy");
  EXPECT_EQ(shops, 1);
  EXPECT_TRUE(TipShown());
  EXPECT_EQ(TipText(), "Not enough gems!");
  EXPECT_EQ(ModMenu::Ins->TopGroup(), group);
  EXPECT_TRUE(OfferOpen());
  EXPECT_EQ(run.game().Gems, 8);
  EXPECT_FLOAT_EQ(LevelData::LimitAmount(), 0);
  EXPECT_EQ(GameEvent::Status(), GameState::PreFailed);
}

TEST_F(ExtraBallsTest, BuyingSpendsTheGemsAddsTheBallsAndResumesThePlay) {
  struct Case {
    bool vip;
    int balls;
  };
  // VIP status changes the number of balls, not the price: both cases pay 9 gems, for 5 or 7
  // balls.
  for (const Case& c : {Case{false, 5}, Case{true, 7}}) {
    SCOPED_TRACE(c.vip ? "VIP" : "not VIP");
    Reset();
    GameRun run({});
    ASSERT_TRUE(EnterLevel(run));
    // The value is copied into the lambda because the link can outlive this pass of the loop, and
    // a reference to c would then dangle. It is set before the offer opens, since addMoves is
    // checked right after opening.
    GameClient::GameModule::Links().IsVip = [vip = c.vip] { return vip; };
    ASSERT_NE(LevelEditorBase::THIS, nullptr);
    EXPECT_EQ(LevelEditorBase::THIS->ExtraFailedMoves, 5);

    BuyExtraBallsDialog* offer = OpenOffer();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->addMoves, c.balls);
    EXPECT_EQ(offer->txtBuyTip->text, "Out of balls! Get " + std::to_string(c.balls) + " more balls for 9 gems?");
    const int gems = run.game().Gems;
    // Stops here if the starting gems cannot cover the price; the purchase would be refused and
    // the later checks would mislead.
    ASSERT_GE(gems, 9);

    Tap(run, offer, "Panel/Buy");
    EXPECT_EQ(run.game().Gems, gems - 9);
    EXPECT_FLOAT_EQ(LevelData::LimitAmount(), static_cast<float>(c.balls));
    EXPECT_EQ(GameEvent::Status(), GameState::WaitAfterClose);
    EXPECT_FALSE(OfferOpen());
    EXPECT_EQ(GameRun::Find<MenuFailed>(), nullptr);
    EXPECT_NE(GameRun::Top<GameBoard>(), nullptr);
  }
}

TEST_F(ExtraBallsTest, WatchingWithoutAReadyVideoShowsATipAndChangesNothing) {
  GameRun run({});
  ASSERT_TRUE(EnterLevel(run));
  int videos = 0;
  // Both ways of having no video must end alike: the same tip, an open offer and no balls. In the
  // second pass ShowVideoAds is set too, so the count at the end shows that it was not called
  // without a ready video.
  for (int ready : {-1, 0}) {  // link unset, then set and not ready
    SCOPED_TRACE(ready);
    if (ready == 0) {
      Links().IsVideoReady = [] { return false; };
      Links().ShowVideoAds = [&](std::function<void()>) { ++videos; };
    }
    BuyExtraBallsDialog* offer = OpenOffer();
    ASSERT_NE(offer, nullptr);
    Tap(run, offer, "Panel/Watch");
    EXPECT_EQ(TipText(), "The video is not ready yet. Please try again later.");
    EXPECT_TRUE(OfferOpen());
    EXPECT_FLOAT_EQ(LevelData::LimitAmount(), 0);
    // Closes this pass's offer, so the next pass finds its own and not a leftover.
    ModMenu::Ins->Back(true);
  }
  EXPECT_EQ(videos, 0);
}

TEST_F(ExtraBallsTest, AWatchedVideoGivesTheBallsOnlyWhenItEnds) {
  GameRun run({});
  ASSERT_TRUE(EnterLevel(run));
  GameClient::GameModule::Links().IsVip = [] { return true; };
  std::function<void()> onWatched;
  Links().IsVideoReady = [] { return true; };
  // Holds the callback back, so the video counts as running until the test calls it.
  Links().ShowVideoAds = [&](std::function<void()> done) { onWatched = std::move(done); };
  const int gems = run.game().Gems;

  BuyExtraBallsDialog* offer = OpenOffer();
  Tap(run, offer, "Panel/Watch");
  ASSERT_TRUE(onWatched);
  // Several frames pass with the video still running: the offer must stay open and give nothing in
  // advance.
  run.host().Step(5);
  EXPECT_TRUE(OfferOpen());
  EXPECT_FLOAT_EQ(LevelData::LimitAmount(), 0);
  EXPECT_EQ(GameEvent::Status(), GameState::PreFailed);

  // The balls and the status change within the callback, 7 balls for a VIP, while the offer's
  // closing is checked a frame later. The gems stay as they were, as the video is the payment.
  onWatched();
  EXPECT_FLOAT_EQ(LevelData::LimitAmount(), 7);
  EXPECT_EQ(GameEvent::Status(), GameState::WaitAfterClose);
  EXPECT_EQ(run.game().Gems, gems);
  run.host().Step();
  EXPECT_FALSE(OfferOpen());
  EXPECT_NE(GameRun::Top<GameBoard>(), nullptr);
}

TEST_F(ExtraBallsTest, ClosingShowsTheFailureScreenWhoseMapButtonLeavesWithoutTheNextLevel) {
  GameRun run({});
  ASSERT_TRUE(EnterLevel(run));
  const int lives = run.game().Stamina.NowValue();
  BuyExtraBallsDialog* offer = OpenOffer();
  Tap(run, offer, "Panel/Close");
  EXPECT_FALSE(OfferOpen());
  MenuFailed* failed = GameRun::Top<MenuFailed>();
  ASSERT_NE(failed, nullptr);
  EXPECT_TRUE(BlocksTheLevel(run, failed));
  EXPECT_FLOAT_EQ(LevelData::LimitAmount(), 0);

  // Switched on by hand so that the checks after the tap prove that leaving through the failure
  // screen clears the boosts.
  BoostVariables::AimBoost = true;
  BoostVariables::ExtraSwitchBallsBoost = true;
  Tap(run, failed, "Panel/Map");
  EXPECT_FALSE(BoostVariables::AimBoost);
  EXPECT_FALSE(BoostVariables::ExtraSwitchBallsBoost);
  EXPECT_TRUE(UI::Ins->Interface()->IsFromGame);
  EXPECT_FALSE(UI::Ins->Interface()->IsNeedNext);
  ASSERT_TRUE(BackOnMap(run));
  // Gives the map time to offer a level before the test concludes that it offers none.
  run.host().RunFor(0.3f);
  EXPECT_EQ(GameRun::Top<MenuPlay>(), nullptr);
  EXPECT_EQ(GameRun::Find<MenuFailed>(), nullptr);
  EXPECT_EQ(run.game().Stamina.NowValue(), lives);  // the life of the level is not given back
}

TEST_F(ExtraBallsTest, TheBackKeyClosesTheOfferAndThenLeavesTheFailureScreen) {
  GameRun run({});
  ASSERT_TRUE(EnterLevel(run));
  ASSERT_NE(OpenOffer(), nullptr);
  // Serves as a marker: leaving the failure screen clears it, so while it is still true the
  // failure screen has not handled a key.
  BoostVariables::AimBoost = true;

  run.host().PressKey(engine::Key::Escape);
  run.host().Step();
  EXPECT_FALSE(OfferOpen());
  ASSERT_NE(GameRun::Top<MenuFailed>(), nullptr);
  EXPECT_TRUE(BoostVariables::AimBoost);  // one key press, one screen

  run.host().PressKey(engine::Key::Escape);
  run.host().Step();
  EXPECT_FALSE(BoostVariables::AimBoost);
  ASSERT_TRUE(BackOnMap(run));
  run.host().RunFor(0.3f);
  EXPECT_EQ(GameRun::Top<MenuPlay>(), nullptr);
}

TEST_F(ExtraBallsTest, TheBannerKeepsItsBallsCurrentAndLeadsToTheOfferOrTheFailureScreen) {
  GameRun run({});
  ASSERT_TRUE(EnterLevel(run));
  bool vip = false;
  // Captured by reference on purpose: the test flips the flag while the banner is open.
  GameClient::GameModule::Links().IsVip = [&] { return vip; };

  PreFailedBanner::show();
  PreFailedBanner* banner = GameRun::Top<PreFailedBanner>();
  ASSERT_NE(banner, nullptr);
  run.host().Step();
  EXPECT_EQ(banner->addMoves, 5);
  EXPECT_EQ(banner->txtAddMoves->text, "+5");
  vip = true;
  // One frame is enough for the banner to take up the new status, going from +5 to +7 without
  // being reopened.
  run.host().Step();
  EXPECT_EQ(banner->addMoves, 7);
  EXPECT_EQ(banner->txtAddMoves->text, "+7");

  Tap(run, banner, "Banner/Buy");
  EXPECT_EQ(GameRun::Find<PreFailedBanner>(), nullptr);
  BuyExtraBallsDialog* offer = GameRun::Find<BuyExtraBallsDialog>();
  ASSERT_NE(offer, nullptr);
  // The offer that replaces the banner must promise the same number of balls as the banner last
  // showed.
  EXPECT_EQ(offer->addMoves, 7);
  ModMenu::Ins->Back(true);

  // A second banner tests the other way out: the back key skips the offer and goes straight to the
  // failure screen.
  PreFailedBanner::show();
  run.host().Step();
  run.host().PressKey(engine::Key::Escape);
  run.host().Step();
  EXPECT_EQ(GameRun::Find<PreFailedBanner>(), nullptr);
  EXPECT_NE(GameRun::Top<MenuFailed>(), nullptr);
}

}  // namespace
}  // namespace GameUI::Testing
