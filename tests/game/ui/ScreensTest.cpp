// The map and level screens' rules: the top bar's times and buttons, the level points' states and
// presses, the start dialog without lives, the next-level offer, and the game board's slider, markers
// and praise.

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "game/ui/GameBoard.h"
#include "game/ui/GameUIInterface.h"
#include "game/ui/LevelBoard.h"
#include "game/ui/MenuPlay.h"
#include "engine/canvas/Graphic.h"
#include "engine/render/Renderer.h"
#include "game/board/LevelData.h"
#include <cctype>
#include <string>
#include <vector>
#include "game/ui/TopBoard.h"
#include "game/ui/Widgets.h"

namespace GameUI::Testing {
namespace {

// Checks the map and level screens at two depths. The plain tests feed numbers to static rule
// functions such as PraiseTier and MarkerX, or lay out points on a bare host. The ScreensTest
// cases boot a whole GameRun to the title screen, write star counts through SetStars, open a
// screen and read its components. Dialogs that the screens would open are replaced by counting
// callbacks in Links(), which the base fixture clears around each test. Many checks need a frame
// to run after a change, because the screens refresh their texts and buttons while the host steps.
TEST(TopBoardTime, SimpleFormatBelowAndAboveAnHour) {
  struct Case {
    float seconds;
    const char* text;
  };
  // The hour field appears only from 3600 seconds on: 3605 is 1 h, 0 min, 5 s. Fractions are cut,
  // not rounded, so 59.9 stays at 00:59.
  for (const Case& c : {Case{307, "05:07"}, Case{3605, "01:00:05"}, Case{0, "00:00"}, Case{59.9f, "00:59"},
                        Case{36000 + 61, "10:01:01"}}) {
    EXPECT_EQ(TopBoard::GetSimpleFormatTime(c.seconds), c.text) << c.seconds;
  }
  // The countdown has no hour field, so its minutes run past 59: 6000 seconds are 100 minutes.
  EXPECT_EQ(TopBoard::CountdownText(125), "02:05");
  EXPECT_EQ(TopBoard::CountdownText(6000), "100:00");
}

TEST(GameBoardRules, PraiseTiersMarkersAndTheSlider) {
  struct Tier {
    int value;
    int tier;
  };
  // The values sit on both sides of each limit. 70 earns no praise (-1) and 71 the first tier, and
  // the later tiers begin at 111, 151, 181 and 100000.
  for (const Tier& t : {Tier{70, -1}, Tier{71, 0}, Tier{100, 0}, Tier{110, 0}, Tier{111, 1}, Tier{150, 1}, Tier{151, 2},
                        Tier{180, 2}, Tier{181, 3}, Tier{99999, 3}, Tier{100000, 4}, Tier{1000000, 4}}) {
    EXPECT_EQ(GameBoard::PraiseTier(t.value), t.tier) << t.value;
  }
  // A 9-ball pop of 10-point balls shows its 9th ball's 100 points: tier 0.
  EXPECT_EQ(GameBoard::PraiseTier(100), 0);
  // The share is cut to whole percents before it is scaled: 160 of 600 is 26.67 %, taken as 26, so
  // the marker sits at 114.4 - 220 = -105.6 from the bar's middle.
  EXPECT_FLOAT_EQ(GameBoard::MarkerX(440, 160, 600), 440 * 26 / 100.0f - 220);
  EXPECT_FLOAT_EQ(GameBoard::MarkerX(440, 400, 600), 440 * 66 / 100.0f - 220);
  // A top score of zero must not be divided by; the marker then stays at the bar's left end.
  EXPECT_FLOAT_EQ(GameBoard::MarkerX(440, 160, 0), -220);
  // The fill is the score's share of the top score, held at the full width: 900 of 600 still gives
  // 1. With a top score of zero the bar counts as full.
  EXPECT_FLOAT_EQ(GameBoard::SliderValue(1, 300, 600), 0.5f);
  EXPECT_FLOAT_EQ(GameBoard::SliderValue(1, 600, 600), 1);
  EXPECT_FLOAT_EQ(GameBoard::SliderValue(1, 900, 600), 1);
  EXPECT_FLOAT_EQ(GameBoard::SliderValue(1, 0, 0), 1);
}

TEST(RoadPoints, CopiesArePlacedAtEqualDistancesAlongThePathAndReplacedOnTheNextSet) {
  engine::TestHost host;
  engine::GameObject* parent = engine::CreateUIObject(host.engine(), "Road", nullptr);
  RoadPointManager layout;
  // The path is two legs of 100 units with a corner. Four copies over 200 units stand 50 apart, so
  // the last one is at distance 150, which is (100, 50), and the path's end stays free.
  layout.path = {{0, 0}, {100, 0}, {100, 100}};
  layout.c = 4;
  layout.index = 11;
  layout.parent = parent;
  layout.point = ZynUI::UITemplate::FromBuilder("Point", [](engine::Engine& e, engine::GameObject* at) {
    engine::GameObject* o = engine::CreateUIObject(e, "Point", at);
    o->AddComponent<LevelPoint>();
    return o;
  });
  EXPECT_FLOAT_EQ(RoadPointManager::Length(layout.path), 200);
  layout.Set(host.engine());
  EXPECT_TRUE(host.log().Contains("totaldis 200"));
  ASSERT_EQ(parent->children().size(), 4u);
  const engine::Vec2 expected[] = {{0, 0}, {50, 0}, {100, 0}, {100, 50}};
  for (std::size_t i = 0; i < 4; ++i) {
    engine::GameObject* point = parent->children()[i];
    // Names and level numbers count up from index, so the four copies are levels 11 to 14.
    EXPECT_EQ(point->name(), "Level" + std::to_string(11 + i));
    EXPECT_EQ(point->GetComponent<LevelPoint>()->LevelIndex, static_cast<int>(11 + i));
    EXPECT_EQ(point->GetComponent<engine::RectTransform>()->anchoredPosition(), expected[i]);
  }
  // Setting the same layout again must replace the first four copies. If it added to them, the
  // parent would hold eight.
  layout.Set(host.engine());
  host.Step();
  EXPECT_EQ(parent->children().size(), 4u);
  // Called directly for the distances 0 to 200, Along includes the far end, so its last spot is
  // the end of the path.
  const auto spots = RoadPointManager::Along(layout.path, 3, 0, 200);
  EXPECT_EQ(spots.back(), (engine::Vec2{100, 100}));
}

class ScreensTest : public UiTest {
 protected:
  // The base class resets the links and installs the progress module first; the boot must come
  // after that, or it would run on what an earlier test left. The assertion stops a test whose
  // title screen never appears.
  void SetUp() override {
    UiTest::SetUp();
    run_ = std::make_unique<GameRun>(RunDef{.data = &data_});
    ASSERT_TRUE(run_->Boot());
  }
  // The run goes before the reset, so the game's objects are destroyed while the links and module
  // factories they were built with are still in place.
  void TearDown() override {
    run_.reset();
    UiTest::TearDown();
  }

  // Writes straight into the level's record, so call it before the screen that reads the record is
  // opened. The score follows the stars because a level with no score counts as not cleared. The
  // level must exist, since the returned pointer is used unchecked.
  void SetStars(int level, int stars) {
    GameClient::LevelInfo* info = run_->game().GetLevelInfo(level);
    info->StarCount = stars;
    info->Score = stars > 0 ? 100 * stars : 0;
  }

  // Declared before run_ because the run is given its address; members are destroyed in reverse
  // order, so the directory goes last.
  DataDir data_;
  std::unique_ptr<GameRun> run_;
};

TEST_F(ScreensTest, LevelPointsShowLocksStarsAndTheCurrentLevel) {
  SetStars(1, 3);
  SetStars(2, 1);
  SetStars(4, 2);  // won, although level 3 is not: a point after a gap
  LevelBoard::show();
  LevelBoard* map = GameRun::Find<LevelBoard>();
  ASSERT_NE(map, nullptr);
  struct Case {
    int level;
    bool lock;
    bool current;
    int stars;
  };
  // A lock depends on the level before, not on the level's own stars. Level 4 has two stars but is
  // locked because 3 is not cleared. Levels 3 and 5 are both current: each follows a cleared level
  // and has no stars itself.
  for (const Case& c : {Case{1, false, false, 3}, Case{2, false, false, 1}, Case{3, false, true, 0},
                        Case{4, true, false, 2}, Case{5, false, true, 0}, Case{6, true, false, 0}}) {
    LevelPoint* point = map->Point(c.level);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->isLock, c.lock) << c.level;
    EXPECT_EQ(point->isCurrent(), c.current) << c.level;
    EXPECT_EQ(point->starCount, c.stars) << c.level;
    EXPECT_EQ(point->imgStar->gameObject().activeSelf(), c.stars > 0) << c.level;
    EXPECT_EQ(point->txtLevelIndex->text, std::to_string(c.level));
    EXPECT_EQ(point->txtLevelIndex->grey, c.lock);
    EXPECT_EQ(point->imgPoint->sprite->name, c.lock ? "map_disable" : "map_normal");
  }
  // A locked point still shows the stars it has earned, here the picture for two.
  EXPECT_EQ(map->Point(4)->imgStar->sprite->name, "map_lv2");
  // The map opens at the first level without a score, placed at the anchor height (within the limits).
  EXPECT_EQ(map->trsUnlockLevel.get(), map->Point(3)->GetComponent<engine::RectTransform>());
  EXPECT_FLOAT_EQ(map->ContentY(), map->ContentYFor(3));
  // Level numbers start at 1 and end at 300; a number outside that range gives nullptr instead of
  // a neighbouring point.
  EXPECT_EQ(map->Point(0), nullptr);
  EXPECT_EQ(map->Point(301), nullptr);
  EXPECT_EQ(map->Point(300)->gameObject().name(), "Level300");
}

TEST_F(ScreensTest, PressingAPointFollowsTheLevelsEnterState) {
  int unlockDialogs = 0;
  int adblockDialogs = 0;
  Links().UnlockLevelsDialog = [&] { ++unlockDialogs; };
  Links().AdblockDialog = [&] { ++adblockDialogs; };
  // With all levels won and then level 10 emptied, level 11 is the one whose previous level is
  // missing, while 101 still follows a cleared level.
  for (int level = 1; level <= 300; ++level) SetStars(level, 1);
  SetStars(10, 0);
  LevelBoard::show();
  LevelBoard* map = GameRun::Find<LevelBoard>();

  map->Point(11)->OnPress();
  EXPECT_TRUE(CommonTip::Ins && CommonTip::Ins->gameObject().activeSelf());
  EXPECT_EQ(CommonTip::Ins->Content->text, "Level 11 is locked. Clear the levels before it first.");
  EXPECT_EQ(GameRun::Top<MenuPlay>(), nullptr);

  // Level 101 is not locked by progress, but it lies past the free levels, so the press asks for
  // the unlock dialog. As soon as IsVip answers true, the same point opens the start dialog,
  // without the map being rebuilt.
  map->Point(101)->OnPress();
  EXPECT_EQ(unlockDialogs, 1);
  GameClient::GameModule::Links().IsVip = [] { return true; };
  map->Point(101)->OnPress();
  ASSERT_NE(GameRun::Top<MenuPlay>(), nullptr);
  EXPECT_EQ(GameRun::Top<MenuPlay>()->levelIndex, 101);
  EXPECT_EQ(adblockDialogs, 0);
}

TEST_F(ScreensTest, TheStartDialogWithoutLivesOpensTheShopAndStartsNothing) {
  int shops = 0;
  Links().MenuLifeShop = [&] { ++shops; };
  SetStars(1, 2);
  MenuPlay::show(1);
  MenuPlay* dialog = GameRun::Top<MenuPlay>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->stars[0]->activeSelf());
  EXPECT_TRUE(dialog->stars[1]->activeSelf());
  EXPECT_FALSE(dialog->stars[2]->activeSelf());
  // The pictures are the level's own pets, in the order its grid holds them.
  const std::vector<ItemColor> pets = LevelData::PetColorsOnLevel(1);
  ASSERT_FALSE(pets.empty());
  engine::GameObject* row = dialog->gameObject().FindChild("Panel/Pets");
  ASSERT_NE(row, nullptr);
  auto* renderer = run_->engine().GetSystem<engine::Renderer>();
  // The row has a fixed set of slots. Those beyond the level's number of pets must be hidden, and
  // they are skipped because there is no pet to compare their picture with.
  for (std::size_t i = 0; i < row->children().size(); ++i) {
    engine::GameObject* slot = row->children()[i];
    EXPECT_EQ(slot->activeSelf(), i < pets.size());
    if (i >= pets.size()) continue;
    std::string colour(ToString(pets[i]));
    // The sprite names are lower case. The cast to unsigned char is needed because tolower is
    // undefined for negative char values.
    for (char& c : colour) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(slot->GetComponentInChildren<engine::Image>()->sprite, renderer->GetSprite("pet_" + colour));
  }

  // A new player has five lives, so this leaves none.
  InitScript::SpendLife(5);
  dialog->BtnPlay();
  EXPECT_EQ(shops, 1);
  // The dialog still on top, no current level and the Menu scene still active together show that
  // the press started no level.
  EXPECT_EQ(GameRun::Top<MenuPlay>(), dialog);
  EXPECT_EQ(run_->game().CurrentLevel, 0);
  EXPECT_EQ(run_->engine().activeSceneName(), "Menu");
}

TEST_F(ScreensTest, TheNextLevelOfferIsCappedAtTheLastLevelAndFollowsTheEnterState) {
  for (int level = 1; level <= 300; ++level) SetStars(level, 1);
  LevelBoard::show();
  LevelBoard* map = GameRun::Find<LevelBoard>();
  GameUIInterface* ui = UI::Ins->uiInterface.get();
  // Level 300 is past the free levels, so without this the first offer would be stopped by the
  // unlock rule instead of testing the cap.
  GameClient::GameModule::Links().IsVip = [] { return true; };

  struct Case {
    int current;
    int offered;
  };
  // The offer is the current level plus one, but not above 300: 12 gives 13, and 300 gives 300
  // again.
  for (const Case& c : {Case{300, 300}, Case{12, 13}}) {
    run_->game().CurrentLevel = c.current;
    ui->IsFromGame = true;
    // JumpMenuPlay uses the request up by clearing IsNeedNext, so it is set anew in each round.
    ui->IsNeedNext = true;
    map->JumpMenuPlay();
    ASSERT_NE(GameRun::Top<MenuPlay>(), nullptr);
    EXPECT_EQ(GameRun::Top<MenuPlay>()->levelIndex, c.offered);
    EXPECT_FALSE(ui->IsNeedNext);
    // Closes the dialog, so that the next round cannot find this one on top and pass by mistake.
    ModMenu::Ins->Back(true);
  }
  // Without "next" nothing is offered; a locked next level offers nothing either.
  run_->game().CurrentLevel = 40;
  map->JumpMenuPlay();
  // Level 41 without stars locks level 42, which is the one offered after 41.
  SetStars(41, 0);
  SetStars(42, 0);
  ui->IsNeedNext = true;
  run_->game().CurrentLevel = 41;
  map->JumpMenuPlay();
  // One check serves both calls above: a dialog opened by either would still be on top.
  EXPECT_EQ(GameRun::Top<MenuPlay>(), nullptr);
}

TEST_F(ScreensTest, TheMapsButtonsFollowTheirScreensAndTheSignInOpensWhenItsRewardWaits) {
  int signs = 0;
  Links().DailySignDialog = [&] { ++signs; };
  Links().SignRewardWaiting = [] { return true; };
  LevelBoard::show();
  // The sign-in dialog opens while the map is being shown, so both of its links have to be set
  // before show().
  EXPECT_EQ(signs, 1);
  LevelBoard* map = GameRun::Find<LevelBoard>();
  ASSERT_NE(map, nullptr);
  engine::GameObject* root = &map->gameObject();
  // A button is shown when its screen is linked. Only the sign-in dialog has a link here, so Turn
  // and Settings are hidden.
  EXPECT_TRUE(root->FindChild("Left/Sign")->activeSelf());
  EXPECT_FALSE(root->FindChild("Left/Turn")->activeSelf());
  EXPECT_FALSE(root->FindChild("Settings")->activeSelf());

  run_->host().Step();
  // The VIP button is worked out again as frames run, hence a step after each change. It appears
  // once the dialog is linked and purchases are supported, and goes away for a player who is
  // already VIP.
  EXPECT_FALSE(map->goVIP->activeSelf());
  Links().AdblockDialog = [] {};
  GameClient::Client::Ins->Config.SupportIAP = true;
  run_->host().Step();
  EXPECT_TRUE(map->goVIP->activeSelf());
  GameClient::GameModule::Links().IsVip = [] { return true; };
  run_->host().Step();
  EXPECT_FALSE(map->goVIP->activeSelf());
}

TEST_F(ScreensTest, TheTopBarShowsTheWalletAndItsButtonsAnswer) {
  LevelBoard::show();
  TopBoard* bar = GameRun::Find<TopBoard>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->txtCoin->text, "20");
  EXPECT_EQ(bar->txtLifes->text, "5");
  EXPECT_EQ(bar->txtLifeTime->text, "FULL");
  EXPECT_TRUE(bar->imgAddStamina->grey);
  // The countdown is switched on and off through the parent of its text, so that is the object to
  // check.
  EXPECT_FALSE(bar->txtCDTimer->gameObject().parent()->activeSelf());

  bar->ShowBuyLifeShop();
  EXPECT_EQ(CommonTip::Ins->Content->text, "Your lives are full. Go and play!");
  int shops = 0;
  Links().MenuLifeShop = [&] { ++shops; };
  InitScript::SpendLife(2);
  // A life takes 900 seconds to return. Moving the clock on by 900 - 307 leaves 307 seconds, shown
  // as 05:07.
  run_->engine().clock().Advance(900 - 307);
  run_->host().Step();
  EXPECT_EQ(bar->txtLifes->text, "3");
  EXPECT_EQ(bar->txtLifeTime->text, "05:07");
  EXPECT_FALSE(bar->imgAddStamina->grey);
  bar->ShowBuyLifeShop();
  EXPECT_EQ(shops, 1);

  // While the wait of 125 seconds runs, the coin button is grey and a press gives only a tip, even
  // though IsVideoReady says yes.
  Links().NoPayAdsTime = [] { return 125.0f; };
  run_->host().Step();
  EXPECT_TRUE(bar->txtCDTimer->gameObject().parent()->activeSelf());
  EXPECT_EQ(bar->txtCDTimer->text, "02:05");
  EXPECT_TRUE(bar->imgAddCoin->grey);
  int rewards = 0;
  Links().AdRewardDialog = [&] { ++rewards; };
  Links().IsVideoReady = [] { return true; };
  bar->BuyGems();
  EXPECT_EQ(rewards, 0);
  EXPECT_EQ(CommonTip::Ins->Content->text, "The video is not ready yet. Please try again later.");
  Links().NoPayAdsTime = {};
  // No frame has run since the link was cleared, so BuyGems must ask for the wait itself and not
  // rely on the grey state of the button.
  bar->BuyGems();
  EXPECT_EQ(rewards, 1);
}

// Until the shops and unlock dialogs exist, their buttons tell the player why nothing opens.
TEST_F(ScreensTest, ButtonsWhoseScreensDoNotExistYetSayWhy) {
  for (int level = 1; level <= 100; ++level) SetStars(level, 1);
  LevelBoard::show();
  LevelBoard* map = GameRun::Find<LevelBoard>();
  TopBoard* bar = GameRun::Find<TopBoard>();
  ASSERT_TRUE(map && bar);
  // Gives an empty text when no tip is visible, so one comparison checks both the words and
  // whether the tip is shown.
  auto tip = [] {
    return CommonTip::Ins && CommonTip::Ins->gameObject().activeSelf() ? CommonTip::Ins->Content->text : "";
  };

  // The lives button (its "+") below the maximum.
  InitScript::SpendLife(2);
  run_->engine().clock().Advance(900 - 307);
  run_->host().Step();
  run_->TapOn(*bar->gameObject().FindChild("Bar/Lives"));
  EXPECT_EQ(tip(), "The life shop opens soon. The next life comes in 05:07.");
  EXPECT_EQ(run_->game().Stamina.NowValue(), 3);

  // Play without lives: the dialog stays, nothing starts.
  InitScript::SpendLife(3);
  // Waits until the first tip has gone; otherwise the next check could read an old text.
  run_->host().RunFor(1.1f);
  EXPECT_EQ(tip(), "");
  ASSERT_EQ(run_->game().Stamina.NowValue(), 0);
  // Scrolls the map to the point first, because a tap lands at the element's place on the screen.
  map->SetContentY(map->ContentYFor(1));
  run_->host().Step();
  run_->TapOn(*map->Point(1)->gameObject().FindChild("Point"));
  MenuPlay* dialog = GameRun::Top<MenuPlay>();
  ASSERT_NE(dialog, nullptr);
  run_->TapOn(*dialog->gameObject().FindChild("Panel/Play"));
  // Frames have run since the clock was set, so the expected time is taken from the stamina itself
  // and not written as a fixed text.
  const std::string next = TopBoard::GetSimpleFormatTime(static_cast<float>(run_->game().Stamina.RestoreNextTime()));
  EXPECT_EQ(tip(), "You are out of lives. The next one comes in " + next + ".");
  EXPECT_EQ(GameRun::Top<MenuPlay>(), dialog);
  EXPECT_EQ(run_->game().CurrentLevel, 0);
  ModMenu::Ins->Back(true);

  // A level past the free ones, pressed on the map, and offered after its previous level.
  run_->host().RunFor(1.1f);
  map->SetContentY(map->ContentYFor(101));
  run_->host().Step();
  run_->TapOn(*map->Point(101)->gameObject().FindChild("Point"));
  EXPECT_EQ(tip(), "Level 101 cannot be unlocked yet. Coming soon!");
  EXPECT_EQ(GameRun::Top<MenuPlay>(), nullptr);
  // Both routes give the same words, so the first tip must be gone before the second route is
  // tried, or it would satisfy the check.
  run_->host().RunFor(1.1f);
  run_->game().CurrentLevel = 100;
  UI::Ins->uiInterface->IsNeedNext = true;
  map->JumpMenuPlay();
  EXPECT_EQ(tip(), "Level 101 cannot be unlocked yet. Coming soon!");
  EXPECT_EQ(GameRun::Top<MenuPlay>(), nullptr);
}

TEST_F(ScreensTest, TheGameBoardFollowsTheScoreAndShowsOnePraiseAtATime) {
  int score = 0;
  // The score is captured by reference, so changing the local variable is enough for the board to
  // see a new score on its next frame.
  Links().SessionScore = [&] { return score; };
  std::vector<std::string> clips;
  Links().PlayEffect = [&](const std::string& clip) { clips.push_back(clip); };
  ASSERT_TRUE(LevelData::LoadDataFromLocal(1, run_->engine().random()));  // stars 160 / 400 / 600
  GameBoard::show();
  ASSERT_NE(GameBoard::Ins, nullptr);
  GameBoard* board = GameBoard::Ins;
  run_->host().Step(2);
  EXPECT_FLOAT_EQ(board->maxWidth, 1);
  EXPECT_FLOAT_EQ(board->posStar1Parent->anchoredPosition().x, 440 * 26 / 100.0f - 220);
  EXPECT_FLOAT_EQ(board->posStar2Parent->anchoredPosition().x, 440 * 66 / 100.0f - 220);
  EXPECT_FALSE(board->goStar1->activeSelf());
  EXPECT_EQ(board->txtScore->text, "Score: 0");

  // A limit counts as reached when the score equals it: 400 lights the second star, while the
  // third waits for 600.
  score = 400;
  run_->host().Step();
  EXPECT_TRUE(board->goStar1->activeSelf());
  EXPECT_TRUE(board->goStar2->activeSelf());
  EXPECT_FALSE(board->goStar3->activeSelf());
  EXPECT_NEAR(board->sliProgress->value(), 400.0f / 600, 1e-5f);
  EXPECT_EQ(board->txtScore->text, "Score: 400");
  score = 900;
  run_->host().Step();
  EXPECT_FLOAT_EQ(board->sliProgress->value(), 1);

  board->SetEffect(100);
  board->SetEffect(40);  // a praise is running: only the largest value counts
  // The praise starts with a delay: at 0.45 s nothing is visible, at 0.75 s the picture stands at
  // full size, and by 1.75 s it is gone.
  run_->host().RunFor(0.45f);
  EXPECT_FALSE(board->imgEffect->enabled());
  run_->host().RunFor(0.3f);
  EXPECT_TRUE(board->imgEffect->enabled());
  EXPECT_EQ(board->imgEffect->sprite, board->sprEffect[0]);
  EXPECT_EQ(board->txtEffect->text, "Good!");
  EXPECT_NEAR(board->imgEffect->transform().localScale().x, 1, 1e-3f);
  run_->host().RunFor(1.0f);
  EXPECT_FALSE(board->imgEffect->enabled());
  // The kept value returns to zero with the end of the praise, so the next one is judged afresh.
  EXPECT_EQ(board->score, 0);

  board->SetEffect(1000000);
  run_->host().RunFor(0.75f);
  EXPECT_EQ(board->txtEffect->text, "Unbelievable!");
  // The clip number is the tier plus one: 100 is tier 0 and plays scoreEff_1, a million is tier 4
  // and plays scoreEff_5. One play each shows that the call with 40 started no second praise.
  EXPECT_EQ(std::count(clips.begin(), clips.end(), "scoreEff_1"), 1);
  EXPECT_EQ(std::count(clips.begin(), clips.end(), "scoreEff_5"), 1);
  // The level-start banner plays its swish, and closes itself over the board.
  EXPECT_EQ(std::count(clips.begin(), clips.end(), "swish_1"), 1);
  EXPECT_EQ(std::count(clips.begin(), clips.end(), "swish_2"), 1);
  EXPECT_EQ(GameRun::Top<GameBoard>(), board);
}

}  // namespace
}  // namespace GameUI::Testing
