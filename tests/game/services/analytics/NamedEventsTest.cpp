// The named events where their names say, through the real screens and the real analytics module: a
// level started from its start dialog, a revive bought with gems or earned by a video, a level won by
// the win sequence, and the share button. The tutorial, achievements and leaderboard events have no
// screen yet (the game opens no tutorial).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/client/StatEvent.h"
#include "game/services/analytics/AnalytcsModule.h"
#include "game/ui/outcome/BuyExtraBallsDialog.h"
#include "game/ui/outcome/MenuComplete.h"
#include "tests/game/services/analytics/RecordingSdk.h"
#include "tests/game/ui/outcome/OutcomeTestSupport.h"

namespace GameUI::Testing {
namespace {

using GameClient::Testing::RecordingSdk;

class NamedEventsTest : public OutcomeTest {
 protected:
  void SetUp() override {
    OutcomeTest::SetUp();
    GameClient::AnalytcsModule::Install();
  }
  void TearDown() override {
    GameClient::StatEvent::SetSink({});
    OutcomeTest::TearDown();
  }

  static BuyExtraBallsDialog* OpenOffer() {
    LevelData::SetLimitAmount(0);
    GameEvent::SetStatus(GameState::PreFailed);
    if (!GameEvent::Links().ShowExtraBalls) return nullptr;
    GameEvent::Links().ShowExtraBalls();
    return GameRun::Find<BuyExtraBallsDialog>();
  }
};

TEST_F(NamedEventsTest, ALevelStartedFromItsDialogIsALevelStart) {
  GameRun run({});
  auto sdk = RecordingSdk::InstallOn(run.engine());
  ASSERT_TRUE(run.Boot());
  MainBoard* title = GameRun::Top<MainBoard>();
  ASSERT_NE(title, nullptr);
  run.TapOn(*title->gameObject().FindChild("Play"));
  ASSERT_TRUE(run.host().RunUntil([] { return GameRun::Find<LevelBoard>() && ModLoad::Ins->Empty(); }, 2));
  EXPECT_TRUE(sdk->Events().empty());

  MenuPlay::show(1);
  MenuPlay* dialog = GameRun::Top<MenuPlay>();
  ASSERT_NE(dialog, nullptr);
  run.TapOn(*dialog->gameObject().FindChild("Panel/Play"));
  EXPECT_EQ(sdk->Events(), (std::vector<std::string>{R"(event(开局,{"level":1}))"}));

  // Without lives the dialog starts nothing, and says nothing to analytics either.
  ASSERT_TRUE(
      run.host().RunUntil([&] { return run.engine().activeSceneName() == "Game" && ModLoad::Ins->Empty(); }, 2));
  run.game().Stamina.SetValue(0, 0);
  MenuPlay::show(1);
  dialog = GameRun::Top<MenuPlay>();
  ASSERT_NE(dialog, nullptr);
  run.TapOn(*dialog->gameObject().FindChild("Panel/Play"));
  EXPECT_EQ(sdk->Events().size(), 1u);
}

TEST_F(NamedEventsTest, ARevivePaidWithGemsOrAVideoIsARevive) {
  GameRun run({});
  auto sdk = RecordingSdk::InstallOn(run.engine());
  ASSERT_TRUE(EnterLevel(run));
  std::function<void()> onWatched;
  Links().IsVideoReady = [] { return true; };
  Links().ShowVideoAds = [&](std::function<void()> done) { onWatched = std::move(done); };

  // Too few gems buys nothing: no revive.
  run.game().Gems = 3;
  Tap(run, OpenOffer(), "Panel/Buy");
  EXPECT_TRUE(sdk->Events().empty());
  ModMenu::Ins->Back(true);  // the gem shop's tip leaves the offer up

  run.game().Gems = 50;
  Tap(run, OpenOffer(), "Panel/Buy");
  // The video: counted when it was watched, not when it started.
  Tap(run, OpenOffer(), "Panel/Watch");
  ASSERT_TRUE(onWatched);
  EXPECT_EQ(sdk->Events().size(), 1u);
  onWatched();
  EXPECT_EQ(sdk->Events(), (std::vector<std::string>{R"(event(复活,{"level":1,"paid":"gems"}))",
                                                     R"(event(复活,{"level":1,"paid":"video"}))"}));
}

TEST_F(NamedEventsTest, TheWinSequenceCountsAWinAndTheShareButtonAShare) {
  GameRun run({});
  auto sdk = RecordingSdk::InstallOn(run.engine());
  ASSERT_TRUE(EnterLevel(run));
  GameClient::Client::Ins->Config.SupportShare = true;
  int shares = 0;
  Links().Share = [&](const std::string&, const std::string&, const std::string&) { ++shares; };

  LevelData::SetLimitAmount(0);
  mainscript::Score = 650;
  mainscript::Instance->stars = 3;
  GameEvent::SetStatus(GameState::WinProccess);
  ASSERT_TRUE(run.host().RunUntil([] { return GameRun::Top<MenuComplete>() != nullptr; }, 10));
  EXPECT_EQ(sdk->Events(), (std::vector<std::string>{R"(event(过关,{"level":1,"stars":3,"score":650}))"}));

  Tap(run, GameRun::Top<MenuComplete>(), "Panel/Share");
  EXPECT_EQ(shares, 1);
  EXPECT_EQ(sdk->Events().back(), R"(event(点击分享,{"level":1}))");
  EXPECT_EQ(sdk->Events().size(), 2u);
}

}  // namespace
}  // namespace GameUI::Testing
