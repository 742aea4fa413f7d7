// The ads dialogs on the real screens with the scripted host: the top board's reward dialog and its
// cool-down, the two unlock dialogs of level 101, and where the banner and the native ad show.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AdsTestSupport.h"
#include "game/monetization/ads/AdRewardDialog.h"
#include "game/monetization/ads/UnlockLevelsDialog.h"
#include "game/ui/LevelBoard.h"
#include "game/ui/MainBoard.h"
#include "game/ui/MenuPlay.h"
#include "game/ui/TopBoard.h"

namespace GameClient::Testing {
namespace {

using GameUI::AdRewardDialog;
using GameUI::LevelBoard;
using GameUI::MainBoard;
using GameUI::TopBoard;
using GameUI::UnlockLevelsDialog;
using GameUI::UnlockLevelsShopDialog;

// A save with levels 1..won won and the gems given.
std::string SaveWithLevelsWon(int won, int gems, const std::string& ads = "{}") {
  // Builds the members of the Level object, with a comma before each one but the first. For won =
  // 2 the keys are "1" and "2", each with two stars and 500 points; for won = 0 the object stays
  // empty.
  std::string levels;
  for (int level = 1; level <= won; ++level) {
    levels += (level > 1 ? "," : "") + std::string("\"") + std::to_string(level) + R"(":{"Star":2,"Score":500})";
  }
  // The ads text is pasted in unquoted, so callers pass a JSON value and not a plain string.
  return R"({"Ads":)" + ads + R"(,"Game":{"Level":{)" + levels + R"(},"IsNewPlayer":false,"Gems":)" +
         std::to_string(gems) + "}}";
}

// Steps shared by the dialog tests. OpenMap returns a bool so that a test can assert on it and
// stop. PressLevel uses ASSERT itself, which leaves PressLevel but not the calling test, so tests
// check the resulting dialog before they use it.
class AdDialogsTest : public AdsTest {
 protected:
  // Title -> map.
  static bool OpenMap(Run& run) {
    if (!run.Boot()) return false;
    MainBoard* title = GameRun::Top<MainBoard>();
    engine::GameObject* play = title ? title->gameObject().FindChild("Play") : nullptr;
    if (!play) return false;
    run.game.TapOn(*play);
    // Three things have to hold at once: the top bar is up, the level map exists and ModLoad has
    // nothing left to do. The result is false if the limit runs out first.
    return run.game.host().RunUntil(
        [] { return GameRun::Top<TopBoard>() && GameRun::Find<LevelBoard>() && GameUI::ModLoad::Ins->Empty(); }, 2);
  }
  static void PressLevel(Run& run, int level) {
    LevelBoard* map = GameRun::Find<LevelBoard>();
    ASSERT_NE(map, nullptr);
    // The map is scrolled to the level and given one frame before its point is looked up, and the
    // point is checked before the tap dereferences it.
    map->SetContentY(map->ContentYFor(level));
    run.game.host().Step();
    ASSERT_NE(map->Point(level), nullptr);
    Tap(run.game, map->Point(level), "Point");
  }
  // Looked up anew on each use, so no pointer is kept while dialogs open and close. It can be
  // null, which the countdown checks below guard against.
  static TopBoard* Bar() { return GameRun::Top<TopBoard>(); }
};

TEST_F(AdDialogsTest, TheTitleShowsTheBannerAndTheNativeAdAndTheMapHidesThem) {
  DataDir data;
  Run run(data);
  ASSERT_TRUE(run.Boot());
  run.game.host().Step(3);
  ASSERT_GE(run.host->CountOf("showBannerAds"), 2) << run.host->Transcript();  // start-up, then the title
  // Has to be an ASSERT, because the next line reads the first recorded call.
  ASSERT_EQ(run.host->CountOf("showNativeAds"), 1);
  const RecordedCall native = run.host->CallsOf("showNativeAds")[0];
  EXPECT_EQ(native.Arg<std::string>(0), "");
  // The title's ad area: the whole width of the interface near the bottom.
  MainBoard* title = GameRun::Top<MainBoard>();
  ASSERT_NE(title, nullptr);
  engine::Vec2 screen{static_cast<float>(run.game.host().renderer().width()),
                      static_cast<float>(run.game.host().renderer().height())};
  // The layout is brought up to date before ScreenRect is read, so the expected text is worked out
  // from current positions.
  run.game.ui().UpdateLayout();
  EXPECT_EQ(native.Arg<std::string>(1), AdsModule::RectText(title->imgAdContent->ScreenRect(), screen));

  // Drops the calls made by start-up and title, so the counts below belong to the step from title
  // to map alone.
  run.host->ClearCalls();
  run.game.TapOn(*title->gameObject().FindChild("Play"));
  ASSERT_TRUE(run.game.host().RunUntil([] { return GameRun::Find<LevelBoard>() != nullptr; }, 2));
  EXPECT_EQ(run.host->CountOf("hideBannerAds"), 1);
  EXPECT_EQ(run.host->CountOf("hideNativeAds"), 1);
  EXPECT_EQ(run.host->CountOf("showBannerAds"), 0);
}

// Follows one pause from the payment to its end. The inner block destroys the first run before the
// second one starts on the same data folder, which makes it a real restart.
TEST_F(AdDialogsTest, TheRewardDialogPaysAVideoThenRefusesForTwoMinutesUntilARestart) {
  DataDir data;
  {
    Run run(data);
    ASSERT_TRUE(OpenMap(run));
    // Gems are compared with this starting amount, so the test does not depend on what a new save
    // contains.
    const int gems = run.progress().Gems;

    // No video ready: the gem button says so and opens nothing.
    run.host->Returns("isVideoAdsReady", false);
    Tap(run.game, Bar(), "Bar/Gems");
    EXPECT_EQ(TipText(), "The video is not ready yet. Please try again later.");
    EXPECT_EQ(GameRun::Find<AdRewardDialog>(), nullptr);

    // Scripts how the next videos finish. From here on the same tap opens the dialog.
    run.VideosEnd(R"({"Status":true})");
    Tap(run.game, Bar(), "Bar/Gems");
    AdRewardDialog* dialog = GameRun::Top<AdRewardDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->txtDes->text, "Watch a short video to get 25 gems!");
    Tap(run.game, dialog, "Panel/OK");
    // The reward hangs on the host's answer, so the gems arrive with this delivery and not with
    // the tap on OK.
    run.Deliver();
    EXPECT_EQ(run.progress().Gems, gems + 25);
    EXPECT_EQ(GameRun::Find<AdRewardDialog>(), nullptr);
    // The tolerance leaves room for the little game time that may already have passed since the
    // payment.
    EXPECT_NEAR(run.ads().NoPayAdsTime, 120, 0.1);
    // The bar counts the pause down and greys the gem button.
    run.game.host().Step();
    ASSERT_NE(Bar(), nullptr);
    // Fractions of a second are dropped: a moment after the start slightly less than 120 is left,
    // which shows as 01:59. In the same way 61.5 shows as 01:01 further down.
    EXPECT_EQ(Bar()->txtCDTimer->text, "01:59");
    EXPECT_TRUE(Bar()->txtCDTimer->gameObject().parent()->activeSelf());
    EXPECT_TRUE(Bar()->imgAddCoin->grey);

    // The tip expected next has the same text as the earlier one, so the old one is hidden first;
    // otherwise it could satisfy the check.
    HideTip();
    Tap(run.game, Bar(), "Bar/Gems");
    EXPECT_EQ(TipText(), "The video is not ready yet. Please try again later.");
    EXPECT_EQ(GameRun::Find<AdRewardDialog>(), nullptr);
    // It runs down by the game's time.
    const float before = run.ads().NoPayAdsTime;
    run.game.host().RunFor(2);
    EXPECT_NEAR(run.ads().NoPayAdsTime, before - 2, 0.05);
    EXPECT_EQ(Bar()->txtCDTimer->text, "01:57");
    run.ads().NoPayAdsTime = 61.5f;
    run.game.host().Step();
    EXPECT_EQ(Bar()->txtCDTimer->text, "01:01");
    Tap(run.game, Bar(), "Bar/Gems");
    EXPECT_EQ(GameRun::Find<AdRewardDialog>(), nullptr);
    EXPECT_EQ(run.progress().Gems, gems + 25);
    // At its end the button works again and the countdown goes away.
    run.ads().NoPayAdsTime = 0.05f;
    run.game.host().Step(5);
    EXPECT_EQ(run.ads().NoPayAdsTime, 0);
    EXPECT_FALSE(Bar()->txtCDTimer->gameObject().parent()->activeSelf());
    Tap(run.game, Bar(), "Bar/Gems");
    ASSERT_NE(GameRun::Top<AdRewardDialog>(), nullptr);
    GameUI::ModMenu::Ins->Back(true);
    // Puts a full pause back before saving. If the value were stored, the second run would start
    // with it and the checks after the restart would fail.
    run.ads().NoPayAdsTime = 120;
    GameClient::Client::Ins->Save();
  }
  // The pause is not saved: a new start offers the video again.
  Run again(data);
  ASSERT_TRUE(OpenMap(again));
  // The scripted answers belong to a run, so the new one needs its own.
  again.VideosEnd(R"({"Status":true})");
  EXPECT_EQ(again.ads().NoPayAdsTime, 0);
  Tap(again.game, Bar(), "Bar/Gems");
  EXPECT_NE(GameRun::Top<AdRewardDialog>(), nullptr);
}

// The VIP flag comes from the saved entry here. The reward doubles from 25 to 50, in the dialog's
// text and in the payment: 10 saved gems become 60.
TEST_F(AdDialogsTest, TheRewardDialogOfAVipPlayerOffersAndPaysTwice) {
  DataDir data;
  WriteSave(data, SaveWithLevelsWon(1, 10, R"({"IsVip":true})"));
  Run run(data);
  ASSERT_TRUE(OpenMap(run));
  run.VideosEnd(R"({"Status":true})");
  Tap(run.game, Bar(), "Bar/Gems");
  AdRewardDialog* dialog = GameRun::Top<AdRewardDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->txtDes->text, "Watch a short video to get 50 gems!");
  Tap(run.game, dialog, "Panel/OK");
  run.Deliver();
  EXPECT_EQ(run.progress().Gems, 60);
}

// An unfinished video costs the player nothing: no gems, no pause, and the dialog is still there
// for another try.
TEST_F(AdDialogsTest, AVideoThatIsLeftEarlyPaysNothingAndLeavesTheDialogOpen) {
  DataDir data;
  Run run(data);
  ASSERT_TRUE(OpenMap(run));
  run.VideosEnd(R"({"Status":false})");
  const int gems = run.progress().Gems;
  Tap(run.game, Bar(), "Bar/Gems");
  Tap(run.game, GameRun::Top<AdRewardDialog>(), "Panel/OK");
  run.Deliver();
  EXPECT_EQ(run.progress().Gems, gems);
  EXPECT_EQ(run.ads().NoPayAdsTime, 0);
  EXPECT_NE(GameRun::Top<AdRewardDialog>(), nullptr);
}

TEST_F(AdDialogsTest, LevelOneHundredAndOneAsksForTheUnlockAndAWatchedVideoOpensIt) {
  DataDir data;
  // With 100 levels won, level 101 is the next to play, and the ads entry is empty, so the unlock
  // limit has its default of 100.
  WriteSave(data, SaveWithLevelsWon(100, 30));
  Run run(data);
  ASSERT_TRUE(OpenMap(run));
  PressLevel(run, 101);
  UnlockLevelsDialog* dialog = GameRun::Find<UnlockLevelsDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(GameRun::Top<TopBoard>(), nullptr);  // the gems bar comes with it
  EXPECT_EQ(dialog->txtTip->text, "Watch a video to unlock levels 101 to 110!");
  EXPECT_EQ(GameRun::Find<GameUI::MenuPlay>(), nullptr);

  // Not ready: the tip, and the dialog stays.
  run.host->Returns("isVideoAdsReady", false);
  Tap(run.game, dialog, "Panel/Watch");
  EXPECT_EQ(TipText(), "The video is not ready yet. Please try again later.");
  ASSERT_NE(GameRun::Find<UnlockLevelsDialog>(), nullptr);
  EXPECT_EQ(run.host->CountOf("showVideoAds"), 0);

  // Ready: the dialog closes at once, the levels open only when the video ends.
  run.VideosEnd(R"({"Status":true})");
  // Replaces the finish set just above with no answer at all. The test can then look at the time
  // between the closing of the dialog and the end of the video, when the limit is still 100.
  run.host->Answer("showVideoAds", {.kind = AnswerKind::Never});
  Tap(run.game, dialog, "Panel/Watch");
  EXPECT_EQ(GameRun::Find<UnlockLevelsDialog>(), nullptr);
  ASSERT_EQ(run.host->CountOf("showVideoAds"), 1);
  EXPECT_EQ(run.ads().AdUnlockLevel, 100);
  const RecordedCall call = run.host->CallsOf("showVideoAds")[0];
  // Ends the video by hand, through the callback id that showVideoAds received as its third
  // argument.
  run.host->SendCallback(*call.Arg<std::int32_t>(2), R"({"Status":true})");
  run.Deliver();
  EXPECT_EQ(run.ads().AdUnlockLevel, 110);
  // Read from the save file without a call to Save in the test, so the unlock has stored itself.
  EXPECT_EQ((*SavedAds(data))["AdUnlockLevel"]->OptInt(0), 110);

  // The same press that asked for the unlock before now leads to the play menu.
  PressLevel(run, 101);
  ASSERT_NE(GameRun::Top<GameUI::MenuPlay>(), nullptr);
  EXPECT_EQ(GameRun::Top<GameUI::MenuPlay>()->levelIndex, 101);
}

TEST_F(AdDialogsTest, TheGemsDialogUnlocksForOneHundredAndEightyGemsAndNotForOneFewer) {
  DataDir data;
  // One gem below the price of 180, to test the boundary from both sides together with the exact
  // amount set later.
  WriteSave(data, SaveWithLevelsWon(100, 179));
  Run run(data);
  ASSERT_TRUE(OpenMap(run));
  int shops = 0;
  // A counter takes the place of the currency shop, so the test sees that it was asked for without
  // opening it.
  GameUI::Links().MenuCurrencyShop = [&] { ++shops; };
  PressLevel(run, 101);
  Tap(run.game, GameRun::Find<UnlockLevelsDialog>(), "Panel/Shop");
  UnlockLevelsShopDialog* shop = GameRun::Find<UnlockLevelsShopDialog>();
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(shop->txtTip->text, "Unlock levels 101 to 110 for 180 gems!");
  EXPECT_EQ(shop->txtPrice->text, "180");

  Tap(run.game, shop, "Panel/Unlock");
  // A refusal sends the player to the currency shop and shows a tip, but takes no gems, unlocks
  // nothing and leaves the dialog open.
  EXPECT_EQ(shops, 1);
  EXPECT_EQ(TipText(), "Not enough gems!");
  EXPECT_EQ(run.progress().Gems, 179);
  EXPECT_EQ(run.ads().AdUnlockLevel, 100);
  ASSERT_NE(GameRun::Find<UnlockLevelsShopDialog>(), nullptr);

  // Exactly the price is enough: 180 - 180 leaves 0.
  run.progress().Gems = 180;
  Tap(run.game, shop, "Panel/Unlock");
  EXPECT_EQ(run.progress().Gems, 0);
  EXPECT_EQ(run.ads().AdUnlockLevel, 110);
  EXPECT_EQ(TipText(), "Unlocked! New levels are waiting for you.");
  EXPECT_EQ(GameRun::Find<UnlockLevelsShopDialog>(), nullptr);
  // The video dialog under it now offers the next ten.
  UnlockLevelsDialog* dialog = GameRun::Find<UnlockLevelsDialog>();
  ASSERT_NE(dialog, nullptr);
  // The text follows the new limit of 110, so the range runs from 110 + 1 to 110 + 10.
  EXPECT_EQ(dialog->txtTip->text, "Watch a video to unlock levels 111 to 120!");
  const JObjectPtr saved = SavedDocument(data);
  EXPECT_EQ((*(*saved)["Ads"]->OptObject())["AdUnlockLevel"]->OptInt(0), 110);
  // The fallback is -1 because 0 is the expected value; a missing entry would otherwise pass.
  EXPECT_EQ((*(*saved)["Game"]->OptObject())["Gems"]->OptInt(-1), 0);
}

// Pictures of the three dialogs for people to judge, in every language: FIZZ_UI_SHOTS=<folder>.
TEST_F(AdDialogsTest, ScreenshotsOfTheDialogs) {
  // Without a folder for the pictures the test is skipped, so an ordinary run does not write any.
  FIZZ_SKIP_WITHOUT_SHOTS();
  const std::filesystem::path folder = GameUI::Testing::ShotsFolder();
  // Each language gets a fresh data folder and a fresh run, so nothing carries over, and its name
  // goes into the file names to keep the pictures apart.
  for (const GameUI::Testing::ShotLanguage& language : GameUI::Testing::kShotLanguages) {
    const std::string suffix = std::string("_") + language.name + ".png";
    DataDir data;
    WriteSave(data, SaveWithLevelsWon(100, 120));
    Run run(data, kMorning, language.device, GameUI::Testing::Art::All);
    ASSERT_TRUE(OpenMap(run));
    run.VideosEnd(R"({"Status":true})");
    Tap(run.game, Bar(), "Bar/Gems");
    run.game.host().Step(30);
    ASSERT_TRUE(run.game.Shot(folder / ("AdRewardDialog" + suffix)));
    // The reward dialog has to be closed before the map can take the press on level 101.
    GameUI::ModMenu::Ins->Back(true);
    PressLevel(run, 101);
    run.game.host().Step(30);
    ASSERT_TRUE(run.game.Shot(folder / ("UnlockLevelsDialog" + suffix)));
    Tap(run.game, GameRun::Find<UnlockLevelsDialog>(), "Panel/Shop");
    run.game.host().Step(30);
    ASSERT_TRUE(run.game.Shot(folder / ("UnlockLevelsShopDialog" + suffix)));
  }
}

}  // namespace
}  // namespace GameClient::Testing
