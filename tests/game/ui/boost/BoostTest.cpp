// The boost buttons through real taps: on the level-start dialog (no level running) and on the game
// board of a real level. Buying, the purchase dialog and its confirmation, the refusals, and the marks.
// With FIZZ_UI_SHOTS=<folder> also the pictures of the dialogs in every language and of the board.

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "engine/canvas/Graphic.h"
#include "game/board/Ball.h"
#include "game/board/BoardInput.h"
#include "game/board/GameScene.h"
#include "game/board/Square.h"
#include "game/board/creatorBall.h"
#include "game/client/LocalizedUtil.h"
#include "game/play/BoostVariables.h"
#include "game/play/GameEvent.h"
#include "game/play/mainscript.h"
#include "game/ui/GameBoard.h"
#include "game/ui/GameUIInterface.h"
#include "game/ui/LevelBoard.h"
#include "game/ui/MenuPlay.h"
#include "game/ui/Widgets.h"
#include "game/ui/boost/Boost.h"
#include "game/ui/boost/BoostShop.h"
#include "game/ui/boost/InstallBoosts.h"
#include "game/ui/boost/PurchasedMenu.h"
#include "tests/game/ui/UiTestSupport.h"

namespace GameUI::Testing {
namespace {

using ZynPlugin::Localization::LocalizedUtil;

// Indexed by the numeric value of BoostType: 0 extra, 1 rainbow, 2 aim. The strings are also the
// object names under "Panel/Boosts/" in the start dialog and "Boosts/" on the game board.
constexpr const char* kButtons[] = {"BoostExtra", "BoostRainbow", "BoostAim"};
// The gems a run on an empty data directory is expected to begin with. The tests then set their
// own amount.
constexpr int kStartGems = 20;

// A missing image or sprite gives an empty string, so a comparison fails cleanly and no null
// pointer is followed.
std::string SpriteOf(const engine::Ref<engine::Image>& image) {
  return image && image->sprite ? image->sprite->name : "";
}

// Shared steps for reaching the two places that sell boosts. The helpers are static because they
// work on the GameRun passed in or on the game's global instances, not on fixture state.
class BoostTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ResetPlay();
    InstallBoosts();
  }
  void TearDown() override {
    ResetPlay();
    UiTest::TearDown();
  }
  // These are statics that outlive a GameRun, so a bought boost or a requested level would leak
  // into the next test. Runs before and after each test, and once more for each language in the
  // picture test.
  static void ResetPlay() {
    BoostVariables::ResetBoosts();
    InitScript::boostPurchased = false;
    mainscript::StopControl = false;
    Square::waitForAnim = false;
    SetBoardUsesTouches(false);
    creatorBall::requestedLevel.reset();
  }

  // Boots with the real board behind "Game".
  static void Boot(GameRun& run) {
    // The scene is registered before booting, so that "Game" leads to the real board. This helper
    // must return void, because ASSERT_TRUE leaves the function with a plain return.
    run.engine().RegisterScene("Game", BuildGameScene);
    ASSERT_TRUE(run.Boot());
  }
  // The start dialog of level 1 over the map (no level running).
  static MenuPlay* StartDialog(GameRun& run) {
    // Gives the dialog 0.3 seconds to open. The result is null if something else is on top, so
    // callers check it before use.
    MenuPlay::show(1);
    run.host().RunFor(0.3f);
    return GameRun::Top<MenuPlay>();
  }
  // Level 1 on the real board, playing, with the launcher ready and the level-start banner gone.
  static bool InLevel(GameRun& run) {
    // Returns false if the level is not ready within five seconds; callers assert the result
    // before they touch the board.
    run.game().CurrentLevel = 1;
    UI::Ins->uiInterface->StarGame();
    return run.host().RunUntil(
        [] {
          // The condition is polled while the scene is still loading, when neither the script nor
          // its ball need exist yet, hence the null checks.
          mainscript* s = mainscript::Instance.get();
          Ball* b = s ? s->lauchingBall.get() : nullptr;
          return GameRun::Top<GameBoard>() && ModLoad::Ins->Empty() && GameEvent::Status() == GameState::Playing && b &&
                 b->newBall;
        },
        5);
  }
  static engine::GameObject* Button(engine::Component& screen, const std::string& path) {
    return screen.gameObject().FindChild(path);
  }
  // Accepts null, so a button that was not found comes back as a missing Boost and not as a crash.
  static Boost* BoostOn(engine::GameObject* button) { return button ? button->GetComponent<Boost>() : nullptr; }
  // Null when there is no game board. The type indexes kButtons and must be 0 to 2.
  static engine::GameObject* BoardButton(int type) {
    GameBoard* board = GameRun::Find<GameBoard>();
    return board ? Button(*board, std::string("Boosts/") + kButtons[type]) : nullptr;
  }
  // Follows the script to its catapult slot, the slot's Square and the ball held there. Any
  // missing link gives null, as does an empty slot.
  static Ball* CatapultBall() {
    mainscript* s = mainscript::Instance.get();
    engine::GameObject* slot = s ? s->boxCatapult.get() : nullptr;
    Square* sq = slot ? slot->GetComponent<Square>() : nullptr;
    return sq ? sq->Busy() : nullptr;
  }
  // The rainbow has no flag in this mapping, so type 1 reports false even after a purchase; it
  // acts on a ball instead.
  static bool FlagOf(int type) {
    return type == 0 ? BoostVariables::ExtraSwitchBallsBoost : type == 2 ? BoostVariables::AimBoost : false;
  }
};

// Walks each boost through the whole purchase: button, shop, Buy, confirmation, OK, and back to
// the same start dialog.
TEST_F(BoostTest, EachBoostIsBoughtFromTheStartDialog) {
  DataDir data;
  GameRun run({.data = &data});
  // The interface pictures, to check the icons the screens show.
  run.host().renderer().LoadAtlas((Resources() / "art" / "ui.json").string());
  Boot(run);
  ASSERT_EQ(run.game().Gems, kStartGems);
  run.game().Gems = 200;
  MenuPlay* dialog = StartDialog(run);
  ASSERT_NE(dialog, nullptr);
  // Rows follow the boost type, but the label numbers do not: extra uses label 3, rainbow label 1
  // and aim label 2.
  const struct {
    int price;
    const char* tip;
    const char* label;
    const char* picture;
  } expect[] = {{30, "BoostShop_Image_Tip_1", "Purchased_Image_Label_3", "boost_extra"},
                {45, "BoostShop_Image_Tip_2", "Purchased_Image_Label_1", "boost_rainbow"},
                {25, "BoostShop_Image_Tip_3", "Purchased_Image_Label_2", "boost_aim"}};
  // Tracks the expected balance by hand: 200, then 170, 125 and 100 after prices of 30, 45 and 25.
  int gems = 200;
  for (int type = 0; type < 3; ++type) {
    SCOPED_TRACE(kButtons[type]);
    engine::GameObject* button = Button(*dialog, std::string("Panel/Boosts/") + kButtons[type]);
    ASSERT_NE(BoostOn(button), nullptr);
    EXPECT_EQ(static_cast<int>(BoostOn(button)->boostType), type);
    EXPECT_FALSE(BoostOn(button)->checkShown());

    run.TapOn(*button);
    BoostShop* shop = GameRun::Top<BoostShop>();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop, BoostShop::Ins);
    EXPECT_EQ(static_cast<int>(shop->boostType), type);
    EXPECT_EQ(shop->PriceOf(static_cast<BoostType>(type)), expect[type].price);
    EXPECT_EQ(shop->price->text, std::to_string(expect[type].price));
    EXPECT_EQ(shop->description->text, LocalizedUtil::t(expect[type].tip));
    // If the lookup handed back the key itself, the line above would pass without any translation;
    // this line rules that out.
    EXPECT_NE(shop->description->text, expect[type].tip);
    EXPECT_EQ(SpriteOf(shop->icon), expect[type].picture);

    run.TapOn(*Button(*shop, "Panel/Buy"));
    gems -= expect[type].price;
    EXPECT_EQ(run.game().Gems, gems);
    PurchasedMenu* done = GameRun::Top<PurchasedMenu>();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->text->text, LocalizedUtil::t(expect[type].label));
    EXPECT_EQ(SpriteOf(done->icon), expect[type].picture);
    // The mark must already be there while the confirmation is still open.
    EXPECT_TRUE(BoostOn(button)->checkShown());
    // True for extra and aim, false for the rainbow, which FlagOf does not map to a flag.
    EXPECT_EQ(FlagOf(type), type != 1);
    EXPECT_TRUE(InitScript::boostPurchased);
    run.TapOn(*Button(*done, "Panel/OK"));
    // The same dialog object has to come back, because the next pass looks up its button in it.
    EXPECT_EQ(GameRun::Top<MenuPlay>(), dialog);
  }
  // No level runs: the rainbow turned no ball, and its mark waits for a throw.
  EXPECT_FALSE(mainscript::Instance);
  EXPECT_EQ(BoostShop::Ins, nullptr);

  // The dialog's own checks: a type outside the boosts, and the pictures named in the screen data.
  BoostShop::show();
  ASSERT_NE(BoostShop::Ins, nullptr);
  EXPECT_EQ(BoostShop::Ins->icons.size(), 3u);
  // Value 3 is one past the last boost. The exception is caught by hand because its message is
  // checked too: it has to name the bad argument.
  try {
    BoostShop::Ins->SetBoost(static_cast<BoostType>(3), {});
    ADD_FAILURE() << "no error";
  } catch (const std::out_of_range& e) {
    EXPECT_NE(std::string(e.what()).find("_boostType"), std::string::npos) << e.what();
  }
}

TEST_F(BoostTest, TooFewGemsOpenTheGemShopWithATipAndBuyNothing) {
  DataDir data;
  GameRun run({.data = &data});
  Boot(run);
  int gemShop = 0;
  // Replaces the link to the gem shop with a counter, so the request is seen without a real shop
  // opening over the dialog.
  Links().MenuCurrencyShop = [&gemShop] { ++gemShop; };
  // One gem below the aim boost's price of 25, the closest amount that must be refused.
  run.game().Gems = 24;
  MenuPlay* dialog = StartDialog(run);
  ASSERT_NE(dialog, nullptr);
  engine::GameObject* aim = Button(*dialog, "Panel/Boosts/BoostAim");
  ASSERT_NE(aim, nullptr);
  run.TapOn(*aim);
  BoostShop* shop = GameRun::Top<BoostShop>();
  ASSERT_NE(shop, nullptr);
  run.TapOn(*Button(*shop, "Panel/Buy"));

  EXPECT_EQ(gemShop, 1);
  ASSERT_NE(CommonTip::Ins, nullptr);
  EXPECT_TRUE(CommonTip::Ins->gameObject().activeInHierarchy());
  EXPECT_EQ(CommonTip::Ins->Content->text, LocalizedUtil::t("UI_LUCKYTURNUPGRADEDIALOG_BTNOK"));
  EXPECT_EQ(run.game().Gems, 24);
  EXPECT_FALSE(BoostVariables::AimBoost);
  EXPECT_FALSE(BoostOn(aim)->checkShown());
  // The refused shop stays on top, which lets the second attempt below reuse the same pointer and
  // button.
  EXPECT_EQ(GameRun::Top<BoostShop>(), shop);
  EXPECT_EQ(GameRun::Top<PurchasedMenu>(), nullptr);

  // With one gem more the same dialog sells it.
  run.game().Gems = 25;
  run.TapOn(*Button(*shop, "Panel/Buy"));
  // A balance equal to the price is enough: 25 - 25 leaves 0.
  EXPECT_EQ(run.game().Gems, 0);
  EXPECT_TRUE(BoostVariables::AimBoost);
}

TEST_F(BoostTest, InALevelTheAimBoostSellsOnceUntilTheFlagsReset) {
  DataDir data;
  GameRun run({.data = &data});
  Boot(run);
  run.game().Gems = 100;
  ASSERT_TRUE(InLevel(run));
  engine::GameObject* aim = BoardButton(2);
  ASSERT_NE(aim, nullptr);
  // The square is kept so that the same effect object can be read before and after the purchase.
  Square* catapult = mainscript::Instance->boxCatapult->GetComponent<Square>();
  ASSERT_TRUE(catapult->aim_boost_effect);
  EXPECT_FALSE(catapult->aim_boost_effect->activeSelf());

  run.TapOn(*aim);
  ASSERT_NE(GameRun::Top<BoostShop>(), nullptr);
  run.TapOn(*Button(*GameRun::Top<BoostShop>(), "Panel/Buy"));
  ASSERT_NE(GameRun::Top<PurchasedMenu>(), nullptr);
  run.TapOn(*Button(*GameRun::Top<PurchasedMenu>(), "Panel/OK"));
  // 100 - 25 leaves 75, and the amount is checked again after the next tap to show that nothing
  // more was charged.
  EXPECT_EQ(run.game().Gems, 75);
  EXPECT_TRUE(BoostVariables::AimBoost);
  EXPECT_TRUE(catapult->aim_boost_effect->activeSelf());
  EXPECT_TRUE(BoostOn(aim)->checkShown());

  run.TapOn(*aim);
  // The active boost's button opens no shop, and the board stays on top.
  EXPECT_EQ(GameRun::Top<BoostShop>(), nullptr);
  EXPECT_NE(GameRun::Top<GameBoard>(), nullptr);
  EXPECT_EQ(run.game().Gems, 75);

  // A won level resets the flags: the mark goes and the boost is for sale again.
  BoostVariables::ResetBoosts();
  // The flags were cleared directly, without telling the button, so it gets one frame to pick up
  // the change.
  run.host().Step();
  EXPECT_FALSE(BoostOn(aim)->checkShown());
  run.TapOn(*aim);
  EXPECT_NE(GameRun::Top<BoostShop>(), nullptr);
}

TEST_F(BoostTest, APressIsIgnoredUnlessPlayingOrInThePlayMenuOrWithAPowerUpBall) {
  DataDir data;
  GameRun run({.data = &data});
  Boot(run);
  run.game().Gems = 100;
  ASSERT_TRUE(InLevel(run));
  // A shop opens only while playing or in the play menu, and only with an ordinary ball on the
  // catapult. The power-up row must stay last: the power stays on the ball and would block any row
  // after it.
  const struct {
    GameState status;
    bool powerUp;
    bool opens;
  } cases[] = {{GameState::Playing, false, true},      {GameState::PlayMenu, false, true},
               {GameState::BlockedGame, false, false}, {GameState::Pause, false, false},
               {GameState::WinProccess, false, false}, {GameState::Playing, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(ToString(c.status)) + (c.powerUp ? " with a power-up" : ""));
    if (c.powerUp) CatapultBall()->SetPower(Powerups::FIRE);
    // All three buttons are tried in each state, so the rule is shown to hold for every boost.
    for (int type = 0; type < 3; ++type) {
      SCOPED_TRACE(kButtons[type]);
      // Set again before each tap, so a case does not depend on the status left behind by the
      // previous shop.
      GameEvent::Instance->gameStatus = c.status;  // the status alone, without the sequences it starts
      run.TapOn(*BoardButton(type));
      EXPECT_EQ(GameRun::Top<BoostShop>() != nullptr, c.opens);
      // Closes an opened shop without buying, so the next tap reaches the board again.
      if (GameRun::Top<BoostShop>()) ModMenu::Ins->Back(true);
      run.host().Step();
    }
  }
  // Opening and closing shops must cost nothing and switch no boost on.
  EXPECT_EQ(run.game().Gems, 100);
  EXPECT_FALSE(BoostVariables::AimBoost || BoostVariables::ExtraSwitchBallsBoost);
}

TEST_F(BoostTest, TheRainbowTurnsTheCatapultBallAndItsMarkGoesWhenItIsThrown) {
  DataDir data;
  GameRun run({.data = &data});
  Boot(run);
  run.game().Gems = 100;
  ASSERT_TRUE(InLevel(run));
  // Taken before the purchase, so the checks below prove that this very ball was turned and later
  // thrown, not a replacement.
  Ball* ball = CatapultBall();
  ASSERT_NE(ball, nullptr);
  engine::GameObject* rainbow = BoardButton(1);
  run.TapOn(*rainbow);
  ASSERT_NE(GameRun::Top<BoostShop>(), nullptr);
  run.TapOn(*Button(*GameRun::Top<BoostShop>(), "Panel/Buy"));
  run.TapOn(*Button(*GameRun::Top<PurchasedMenu>(), "Panel/OK"));
  // The rainbow costs 45, so 100 becomes 55.
  EXPECT_EQ(run.game().Gems, 55);
  EXPECT_TRUE(ball->colorBoost);
  EXPECT_TRUE(BoostOn(rainbow)->checkShown());
  // Marked: a second rainbow is refused while this one waits.
  run.TapOn(*rainbow);
  EXPECT_EQ(GameRun::Top<BoostShop>(), nullptr);

  // A tap at a point in the world, not on a button, throws the ball. The two frames let the launch
  // happen and the mark follow it.
  run.host().TapWorld({0, 2, 0});
  run.host().Step(2);
  EXPECT_TRUE(ball->launched);
  EXPECT_FALSE(BoostOn(rainbow)->checkShown());
}

TEST_F(BoostTest, BoostsBoughtOnTheMapShowOnTheBoardButTheRainbowTurnsNoBall) {
  DataDir data;
  GameRun run({.data = &data});
  Boot(run);
  run.game().Gems = 200;
  MenuPlay* dialog = StartDialog(run);
  ASSERT_NE(dialog, nullptr);
  // Buys extra and rainbow but not aim: 200 - 30 - 45 leaves 125. Aim stays the unbought one to
  // compare with on the board.
  for (int type : {0, 1}) {
    run.TapOn(*Button(*dialog, std::string("Panel/Boosts/") + kButtons[type]));
    run.TapOn(*Button(*GameRun::Top<BoostShop>(), "Panel/Buy"));
    run.TapOn(*Button(*GameRun::Top<PurchasedMenu>(), "Panel/OK"));
  }
  EXPECT_EQ(run.game().Gems, 125);
  // Closes the start dialog, so that the game board can be the top screen InLevel waits for.
  ModMenu::Ins->Back(true);
  ASSERT_TRUE(InLevel(run));
  EXPECT_TRUE(BoostOn(BoardButton(0))->checkShown());
  // The rainbow was bought when there was no ball to turn, so neither its mark nor a coloured ball
  // appears in the level. The extra boost is a flag and carries over.
  EXPECT_FALSE(BoostOn(BoardButton(1))->checkShown());
  EXPECT_FALSE(BoostOn(BoardButton(2))->checkShown());
  EXPECT_FALSE(CatapultBall()->colorBoost);
  // The extra-ball boost fills the third slot.
  ASSERT_TRUE(run.host().RunUntil(
      [] {
        engine::GameObject* first = mainscript::Instance->boxFirst.get();
        return first && first->GetComponent<Square>()->Busy();
      },
      2));
}

// Pictures: the purchase dialog for each boost and the confirmation in zh, zht and en, the start dialog
// with its boosts, and the game board with its boost buttons (one of them active).
TEST_F(BoostTest, Screenshots) {
  // Comes first, so an ordinary run ends here before the pictures' folder is used.
  FIZZ_SKIP_WITHOUT_SHOTS();
  const fs::path dir = fs::path(ShotsFolder()) / "boost";
  for (const ShotLanguage& lang : kShotLanguages) {
    SCOPED_TRACE(lang.name);
    // One test plays a whole game per language, so the clean-up that normally happens between
    // tests is repeated on each pass.
    Reset();
    ResetPlay();
    // A new folder per language keeps one pass's purchases and gems out of the next.
    DataDir data;
    GameRun run({.language = lang.device, .art = Art::All, .data = &data});
    Boot(run);
    // The three purchases cost 100 together, so no refusal can get into the pictures.
    run.game().Gems = 500;
    MenuPlay* dialog = StartDialog(run);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(run.Shot(dir / lang.name / "start_dialog_boosts.png"));
    for (int type = 0; type < 3; ++type) {
      run.TapOn(*Button(*dialog, std::string("Panel/Boosts/") + kButtons[type]));
      run.host().RunFor(0.4f);
      ASSERT_NE(GameRun::Top<BoostShop>(), nullptr);
      ASSERT_TRUE(run.Shot(dir / lang.name / (std::string("shop_") + kButtons[type] + ".png")));
      run.TapOn(*Button(*GameRun::Top<BoostShop>(), "Panel/Buy"));
      // The pointer left over the new OK button would show it in its hover pose.
      run.host().PointerMove({1, 1});
      run.host().RunFor(0.4f);
      ASSERT_NE(GameRun::Top<PurchasedMenu>(), nullptr);
      ASSERT_TRUE(run.Shot(dir / lang.name / (std::string("purchased_") + kButtons[type] + ".png")));
      run.TapOn(*Button(*GameRun::Top<PurchasedMenu>(), "Panel/OK"));
    }
    ASSERT_TRUE(run.Shot(dir / lang.name / "start_dialog_bought.png"));
    // The board is pictured in English only; the other languages end their pass here.
    if (std::string(lang.name) != "en") continue;
    ModMenu::Ins->Back(true);
    // Drops the boosts bought above and sets only aim, so exactly one flagged boost is active in
    // the board picture.
    BoostVariables::ResetBoosts();
    BoostVariables::AimBoost = true;
    ASSERT_TRUE(InLevel(run));
    run.host().RunFor(0.3f);
    ASSERT_TRUE(run.Shot(dir / lang.name / "game_board_boosts.png"));
  }
}

}  // namespace
}  // namespace GameUI::Testing
