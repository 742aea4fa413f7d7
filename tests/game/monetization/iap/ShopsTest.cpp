// The shops by taps in the headless game: the life shop from the top bar and from the start dialog
// without lives, its refill and reward screen, the way to the gem shop when gems are short (also from
// the boost shop), the gem shop's video row, and pictures of every shop in zh, zht and en
// (FIZZ_UI_SHOTS=<folder>).

#include <limits>

#include "engine/render/Sprite.h"
#include "game/monetization/iap/AdblockDialog.h"
#include "game/monetization/iap/MenuCurrencyShop.h"
#include "game/monetization/iap/MenuLifeShop.h"
#include "game/ui/MenuPlay.h"
#include "game/ui/boost/BoostShop.h"
#include "game/ui/boost/InstallBoosts.h"
#include "host/AdNetwork.h"
#include "tests/game/monetization/iap/IapTestSupport.h"

namespace GameClient::Testing {
namespace {

using GameUI::MenuCurrencyShop;
using GameUI::MenuLifeShop;
using GameUI::RewardIcon;

// Boots the game to the map from a prepared save, taps through the shops by node path and checks
// which dialog is on top, what the tip says and how gems and lives changed. The order matters: the
// shop data and server come first, then Player writes the save, then Run is built and booted. The
// saves are chosen around one price: a refill costs 25 gems and adds 5 lives, so 30 gems pay for
// one and 10 do not. The life shop and the reward screen clear their static Ins when they close,
// so a test reads it again after an opening.
class ShopsTest : public IapTest {
 protected:
  void SetUp() override {
    IapTest::SetUp();
    GameUI::InstallBoosts();
  }
  // A player with `lives` lives and `gems` gems, level 1 won.
  static void Player(const DataDir& data, int lives, int gems) {
    // The two numbers are spliced into raw JSON: Player(data, 2, 30) yields "Gems":30 and
    // "Stamina":{"Value":2,...}. It has to run before the game boots on this folder, since the
    // tests expect these values right after BootToMap.
    WriteSave(data, R"({"Game":{"Level":{"1":{"Star":3,"Score":165}},"IsNewPlayer":false,"Gems":)" +
                        std::to_string(gems) + R"(,"Stamina":{"Value":)" + std::to_string(lives) +
                        R"(,"RestoreStart":0}}})");
  }
};

TEST_F(ShopsTest, TheLivesButtonBelowTheCapOpensTheShopWhoseRefillShowsTheRewardScreen) {
  FIZZ_NEED_SERVER();
  DefaultShop();
  FizzServer server({.db = Db()});
  DataDir data;
  // Two lives are below the full count of 5, so the bar opens the shop, and 30 gems cover the
  // price of 25.
  Player(data, 2, 30);
  Run run(data, server, machine_.path());
  // The interface atlas, for the reward screen's icon.
  run.game.host().renderer().LoadAtlas((GameUI::Testing::Resources() / "art" / "ui.json").string());
  ASSERT_TRUE(run.BootToMap());

  run.Tap(Run::TopBar(), "Bar/Lives");
  MenuLifeShop* shop = GameRun::Top<MenuLifeShop>();
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(shop->txtPrice->text, "25");
  EXPECT_EQ(Tip(), "");
  // A second tap on the shop's own top bar does not open it twice.
  run.Tap(Run::TopBar(), "Bar/Lives");
  // Comparing with the earlier pointer shows that the same shop is still on top, not a new one
  // laid over it.
  EXPECT_EQ(GameRun::Top<MenuLifeShop>(), shop);

  run.Tap(shop, "Panel/Buy");
  EXPECT_EQ(run.progress().Gems, 5);
  // A refill adds 5 lives instead of topping up to the full count: 2 + 5 = 7, which is more than
  // the 5 that count as full.
  EXPECT_EQ(run.progress().Stamina.NowValue(), 7);
  EXPECT_EQ(MenuLifeShop::Ins, nullptr);
  RewardIcon* reward = GameRun::Top<RewardIcon>();
  ASSERT_NE(reward, nullptr);
  EXPECT_EQ(reward->index(), RewardIcon::kLives);
  EXPECT_EQ(reward->txtReward->text, "You got 5 lives!");
  ASSERT_NE(reward->imgIcon->sprite, nullptr);
  EXPECT_EQ(reward->imgIcon->sprite->name, "life");
  EXPECT_EQ(SavedGems(data), 5);
  // The purchase must reach the save as well as the running game. The fallback of -1 cannot be
  // mistaken for the expected 7.
  EXPECT_EQ((*(*(*Saved(data))["Game"]->OptObject())["Stamina"]->OptObject())["Value"]->OptInt(-1), 7);
  run.Tap(reward, "Panel/OK");
  EXPECT_EQ(RewardIcon::Ins, nullptr);
  // The life shop closed itself on the purchase, so closing the reward leaves the map on top.
  EXPECT_NE(GameRun::Top<GameUI::LevelBoard>(), nullptr);
}

TEST_F(ShopsTest, PlayWithoutLivesOpensTheLifeShopAndFullLivesSaySo) {
  FIZZ_NEED_SERVER();
  DefaultShop();
  FizzServer server({.db = Db()});
  DataDir data;
  Player(data, 0, 30);
  Run run(data, server, machine_.path());
  ASSERT_TRUE(run.BootToMap());
  GameUI::LevelBoard* map = GameRun::Find<GameUI::LevelBoard>();
  ASSERT_NE(map, nullptr);
  // With level 1 won in the save, the point of level 2 opens the start dialog.
  run.Tap(map->Point(2), "Point");
  GameUI::MenuPlay* start = GameRun::Top<GameUI::MenuPlay>();
  ASSERT_NE(start, nullptr);
  run.Tap(start, "Panel/Play");
  ASSERT_NE(GameRun::Top<MenuLifeShop>(), nullptr);
  EXPECT_EQ(Tip(), "");
  // The scene is still the menu: Play without lives opened the shop and did not start the level.
  EXPECT_EQ(run.game.engine().activeSceneName(), "Menu");
  run.Tap(GameRun::Top<MenuLifeShop>(), "Panel/Buy");
  ASSERT_NE(GameRun::Top<RewardIcon>(), nullptr);
  run.Tap(GameRun::Top<RewardIcon>(), "Panel/OK");

  // Five lives now: the lives button says they are full.
  ASSERT_EQ(run.progress().Stamina.NowValue(), 5);
  // The start dialog stayed open under the shop and the reward screen. It has to be closed before
  // the top bar of the map is tapped.
  ASSERT_NE(GameRun::Top<GameUI::MenuPlay>(), nullptr);
  run.Tap(GameRun::Top<GameUI::MenuPlay>(), "Panel/Close");
  run.Tap(Run::TopBar(), "Bar/Lives");
  EXPECT_EQ(MenuLifeShop::Ins, nullptr);
  EXPECT_EQ(Tip(), "Your lives are full. Go and play!");
}

TEST_F(ShopsTest, TooFewGemsLeadToTheGemShopFromTheLifeShopAndFromTheBoostShop) {
  FIZZ_NEED_SERVER();
  DefaultShop();
  FizzServer server({.db = Db()});
  DataDir data;
  // 10 gems are short of the price of 25, and one life keeps the lives button from reporting full
  // lives.
  Player(data, 1, 10);
  Run run(data, server, machine_.path());
  ASSERT_TRUE(run.BootToMap());

  run.Tap(Run::TopBar(), "Bar/Lives");
  ASSERT_NE(MenuLifeShop::Ins, nullptr);
  run.Tap(MenuLifeShop::Ins, "Panel/Buy");
  EXPECT_EQ(Tip(), "Not enough gems!");
  // A refused purchase takes no gems and gives no lives; both values are those of the save.
  EXPECT_EQ(run.progress().Gems, 10);
  EXPECT_EQ(run.progress().Stamina.NowValue(), 1);
  ASSERT_NE(GameRun::Top<MenuCurrencyShop>(), nullptr);
  MenuCurrencyShop* shop = MenuCurrencyShop::Ins;
  // The gem shop opens while it is still loading, so the rows are counted after that has ended.
  ASSERT_TRUE(run.StepUntil([shop] { return !shop->loading(); }));
  EXPECT_EQ(shop->Items().size(), 3u);
  run.Tap(shop, "Panel/Close");
  // The gem shop was laid over the life shop, which is still open and comes back on top.
  EXPECT_EQ(GameRun::Top<MenuLifeShop>(), MenuLifeShop::Ins);
  run.Tap(MenuLifeShop::Ins, "Panel/Close");
  // The boost shop below shows the same words, so the old tip is cleared first; otherwise it could
  // satisfy the second check.
  HideTip();

  GameUI::BoostShop::show();
  ASSERT_NE(GameUI::BoostShop::Ins, nullptr);
  // The boost is chosen before Buy is tapped. The callback is empty because this purchase is
  // expected to be refused.
  GameUI::BoostShop::Ins->SetBoost(BoostType::ColorBallBoost, [](int) {});
  run.Tap(GameUI::BoostShop::Ins, "Panel/Buy");
  EXPECT_EQ(Tip(), "Not enough gems!");
  EXPECT_NE(GameRun::Top<MenuCurrencyShop>(), nullptr);
}

TEST_F(ShopsTest, TheVideoRowPaysTwiceAsMuchForVipAndHidesOnceTodaysVideosAreUsed) {
  FIZZ_NEED_SERVER();
  DefaultShop();
  FizzServer server({.db = Db()});
  DataDir data;
  // Starting from 0 gems makes the later total of 25 exactly one video reward.
  Player(data, 5, 0);
  Run run(data, server, machine_.path());
  ASSERT_TRUE(run.BootToMap());

  run.Tap(Run::TopBar(), "Bar/Gems");
  MenuCurrencyShop* shop = MenuCurrencyShop::Ins;
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(shop->txtRewardNum->text, "x 25");
  EXPECT_EQ(shop->txtRemainTimes->text, "3/3");
  ASSERT_TRUE(shop->VideoRow()->activeSelf());
  // The height with the video row is compared with the short height here, so the equality at the
  // end proves that the panel really shrank.
  const float tall = shop->trsPanel->size().y;
  EXPECT_GT(tall, MenuCurrencyShop::kShortPanelHeight);

  // No video loaded yet.
  run.Tap(shop, "Panel/VideoRow/Watch");
  EXPECT_EQ(Tip(), "The video is not ready yet. Please try again later.");
  HideTip();

  // Watched to the end in the host's player: the shop's reward, and one video fewer.
  ASSERT_TRUE(run.StepUntil([] { return host::AdNetwork::Live() && host::AdNetwork::Live()->IsVideoReady(); }));
  run.Tap(shop, "Panel/VideoRow/Watch");
  host::AdNetwork& ads = *host::AdNetwork::Live();
  ASSERT_EQ(ads.fullWindow(), host::AdNetwork::FullWindow::Video);
  // The window is closed after the countdown has run out, so this counts as a video watched to the
  // end.
  ASSERT_TRUE(run.game.host().RunUntil([&] { return ads.videoSecondsLeft() <= 0; }, 20));
  run.game.TapOn(*ads.closeButton());
  // The frames after the tap let the closing and its reward take effect before the gems are read.
  run.game.host().Step(2);
  EXPECT_EQ(run.progress().Gems, 25);
  EXPECT_EQ(shop->txtRemainTimes->text, "2/3");

  // The flag is set directly on the ads object, so the shop is told to refresh. The reward shown
  // doubles from 25 to 50.
  run.ads().SetVip(true);
  shop->RefreshVideo();
  EXPECT_EQ(shop->txtRewardNum->text, "x 50");

  // The third video of the day blocks the row until midnight: hidden, and the panel is shorter.
  run.ads().WatchTimes = 3;
  // The largest 32-bit time puts the end of the block as far ahead as the type allows, so it
  // cannot expire during the test.
  run.ads().EndWatchTime = std::numeric_limits<std::int32_t>::max();
  shop->RefreshVideo();
  EXPECT_FALSE(shop->VideoRow()->activeSelf());
  EXPECT_EQ(shop->trsPanel->size().y, MenuCurrencyShop::kShortPanelHeight);
  // The count is updated even though the row is hidden: 3 allowed less 3 watched leaves 0.
  EXPECT_EQ(shop->txtRemainTimes->text, "0/3");
}

TEST_F(ShopsTest, ScreenshotsOfTheShops) {
  FIZZ_SKIP_WITHOUT_SHOTS();
  FIZZ_NEED_SERVER();
  DefaultShop();
  FizzServer server({.db = Db()});
  const fs::path folder = GameUI::Testing::ShotsFolder();
  for (const GameUI::Testing::ShotLanguage& language : GameUI::Testing::kShotLanguages) {
    // The static state of the previous pass is reset and the game center installed again before
    // the next Run is built. The server is shared by the passes, while the save folder is new each
    // time.
    ZynPlugin::ZynGameCenter::ResetForNewProcess();
    NativeModule::ResetForNewProcess();
    ZynPlugin::InstallGameCenter();
    DataDir data;
    // The same save for each language: the purchase of an earlier pass has no effect here, so the
    // refill can be paid for again.
    Player(data, 2, 30);
    Run run(data, server, machine_.path(), language.device, Art::All);
    ASSERT_TRUE(run.BootToMap());
    const std::string suffix = std::string("_") + language.name + ".png";

    run.Tap(Run::TopBar(), "Bar/Gems");
    MenuCurrencyShop* shop = MenuCurrencyShop::Ins;
    ASSERT_NE(shop, nullptr);
    // Waiting for the end of loading keeps the loading state out of the picture.
    ASSERT_TRUE(run.StepUntil([shop] { return !shop->loading(); }));
    run.game.host().RunFor(0.5f);
    ASSERT_TRUE(run.game.Shot(folder / ("MenuCurrencyShop" + suffix)));
    run.Tap(shop, "Panel/Close");

    run.Tap(Run::TopBar(), "Bar/Lives");
    ASSERT_NE(MenuLifeShop::Ins, nullptr);
    run.game.host().RunFor(0.5f);
    ASSERT_TRUE(run.game.Shot(folder / ("MenuLifeShop" + suffix)));
    // Buying closes the life shop, so its own picture has to be taken before this tap.
    run.Tap(MenuLifeShop::Ins, "Panel/Buy");
    ASSERT_NE(RewardIcon::Ins, nullptr);
    run.game.host().RunFor(0.5f);
    ASSERT_TRUE(run.game.Shot(folder / ("RewardLife" + suffix)));
    run.Tap(RewardIcon::Ins, "Panel/OK");

    // This dialog is opened directly instead of by a tap, after the reward screen has been closed.
    GameUI::AdblockDialog::Show();
    ASSERT_NE(GameUI::AdblockDialog::Ins, nullptr);
    run.game.host().RunFor(0.5f);
    ASSERT_TRUE(run.game.Shot(folder / ("AdblockDialog" + suffix)));
  }
}

}  // namespace
}  // namespace GameClient::Testing
