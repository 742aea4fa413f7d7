// The lucky wheel's module on a booted client: the draw over the sector weights, the prizes at every
// multiplier, the counted spin and its unpaid prize kept in the "LuckyTurn" entry (and paid at the
// next start when the game closed mid-spin), the upgrades and their refusals, the rollover and the
// red-dot mark.

#include <gtest/gtest.h>

#include <array>
#include <numeric>

#include "DailyTestSupport.h"
#include "engine/core/Random.h"
#include "game/client/DateTimeExt.h"

namespace GameClient::Testing {
namespace {

using T = LuckyTurnItemType;

// Each test starts from DailyTest's reset: the modules are installed anew, the links are emptied
// and the count of waited purchase gems is zero, so no test inherits state from the one before.
class LuckyTurnModuleTest : public DailyTest {};

// The generator has a fixed seed and is shared by the cases in turn, so reordering them changes
// the draws of the mixed cases. Exact counts are therefore expected only where the weights leave
// no choice.
TEST_F(LuckyTurnModuleTest, TheDrawWalksTheWeightsInSectorOrder) {
  struct Case {
    const char* name;
    std::vector<int> weights;
    // A -1 here means "no exact count, just a fair share". It is not the -1 that GetRandomValue
    // returns for no sector; those draws are counted in slot 6.
    std::array<int, 7> expected;  // draws out of 1000 per sector, then -1 (none)
  };
  engine::Random random(7);
  const Case cases[] = {
      {"all on one sector", {0, 0, 100, 0, 0, 0}, {0, 0, 1000, 0, 0, 0, 0}},
      {"two halves", {50, 0, 0, 0, 0, 50}, {-1, 0, 0, 0, 0, -1, 0}},
      {"weights short of 100", {25, 25, 0, 0, 0, 0}, {-1, -1, 0, 0, 0, 0, -1}},
      {"no sectors", {}, {0, 0, 0, 0, 0, 0, 1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<int, 7> counts{};
    for (int i = 0; i < 1000; ++i) {
      const int index = LuckyTurnModule::GetRandomValue(c.weights, random);
      // These two bounds must be assertions that end the test: the index is used to write into a
      // seven-slot array on the next step.
      ASSERT_GE(index, -1);
      ASSERT_LT(index, 6);
      ++counts[static_cast<std::size_t>(index < 0 ? 6 : index)];
    }
    for (std::size_t s = 0; s < counts.size(); ++s) {
      if (c.expected[s] >= 0) {
        EXPECT_EQ(counts[s], c.expected[s]) << s;
      } else {
        // Roughly their share: each of these takes a fair part of the draws.
        EXPECT_GT(counts[s], 150) << s;
      }
    }
  }
}

// The fraction is dropped, not rounded: 15 x 1.5 = 22.5 pays 22, 99 x 2.5 = 247.5 pays 247, and
// one life x 1.5 stays one life. The extra-spin types ignore the multiplier.
TEST_F(LuckyTurnModuleTest, PrizesScaleWithTheMultiplierAndTruncate) {
  struct Case {
    T type;
    float m;
    int gems;
    int lives;
    bool again;
  };
  const Case cases[] = {
      {T::CoinX15, 1.0f, 15, 0, false},  {T::CoinX15, 1.5f, 22, 0, false},   {T::CoinX15, 3.0f, 45, 0, false},
      {T::CoinX99, 1.0f, 99, 0, false},  {T::CoinX99, 1.5f, 148, 0, false},  {T::CoinX99, 2.5f, 247, 0, false},
      {T::StaminaX2, 1.0f, 0, 2, false}, {T::StaminaX2, 1.5f, 0, 3, false},  {T::StaminaX1, 1.5f, 0, 1, false},
      {T::StaminaX1, 2.5f, 0, 2, false}, {T::FreeAgain_1, 3.0f, 0, 0, true}, {T::FreeAgain_2, 1.0f, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ToString(c.type)) + " x" + std::to_string(c.m));
    const LuckyTurnPrize prize = LuckyTurnModule::PrizeOf(c.type, c.m);
    EXPECT_EQ(prize.gems, c.gems);
    EXPECT_EQ(prize.lives, c.lives);
    EXPECT_EQ(prize.spinAgain, c.again);
  }
}

// A spin has two halves: Turn counts it and saves the owed prize, then GetReward pays that prize,
// clears it and puts the multiplier back to 1.
TEST_F(LuckyTurnModuleTest, ACountedSpinKeepsItsPrizeUntilPaidAndPaysItOnce) {
  DailyRun run(dirs_, Jan(5));
  ASSERT_TRUE(run.Boot());
  LuckyTurnModule& turn = run.turn();
  // Set directly rather than through Upgrade, so no gems are spent and the balance moves only by
  // the prize.
  turn.UpgradeTimes = 1.5f;
  const int gems = run.game().Gems;
  turn.Turn(T::CoinX15);
  EXPECT_EQ(turn.TodayTurnTimes, 1);
  EXPECT_EQ(turn.LastTurnTime, DateTimeExt::ToTimeStamp(Jan(5)));
  // Saved the moment it was counted, prize included, nothing paid yet.
  JObjectPtr doc = JObject::Parse(ReadFile(dirs_.save()));
  ASSERT_TRUE(doc);
  // Comparing the whole text fixes the member names, their order and the stored number of the
  // prize type, which existing saves depend on.
  EXPECT_EQ((*doc)["LuckyTurn"]->ToString(), R"({"TodayTurnTimes":1,"LastTurnTime":)" +
                                                 std::to_string(turn.LastTurnTime) +
                                                 R"(,"UpgradeTimes":1.5,"isFirstOpenToday":true,)"
                                                 R"("PendingPrize":{"Type":1,"UpgradeTimes":1.5}})");
  EXPECT_EQ(run.game().Gems, gems);

  std::optional<LuckyTurnPrize> paid = turn.GetReward();
  ASSERT_TRUE(paid);
  EXPECT_EQ(paid->gems, 22);
  EXPECT_EQ(run.game().Gems, gems + 22);
  EXPECT_FLOAT_EQ(turn.UpgradeTimes, 1.0f);
  EXPECT_FALSE(turn.GetReward());
  EXPECT_EQ(run.game().Gems, gems + 22);
  JObjectPtr saved = Saved(dirs_, "LuckyTurn");
  ASSERT_TRUE(saved);
  // With nothing owed, PendingPrize is left out of the entry altogether instead of being written
  // as null.
  EXPECT_EQ(saved->Keys(),
            (std::vector<std::string>{"TodayTurnTimes", "LastTurnTime", "UpgradeTimes", "isFirstOpenToday"}));
}

TEST_F(LuckyTurnModuleTest, AGameClosedMidSpinPaysThePrizeAtTheNextStart) {
  {
    DailyRun run(dirs_, Jan(5));
    ASSERT_TRUE(run.Boot());
    run.turn().UpgradeTimes = 1.5f;
    run.turn().Turn(T::StaminaX2);
    // The process ends here: no quit hook, no later save.
  }
  const JObjectPtr before = JObject::Parse(ReadFile(dirs_.save()));
  ASSERT_TRUE(before);
  // The lives are read from the file because that is what the next start loads. The owed prize is
  // 2 lives x 1.5 = 3.
  const int lives = before->Get("Game.Stamina.Value")->AsInt();
  DailyRun again(dirs_, Jan(5, 12, 5));
  ASSERT_TRUE(again.Boot());
  EXPECT_FALSE(again.turn().PendingPrize);
  EXPECT_EQ(again.turn().TodayTurnTimes, 1);
  EXPECT_EQ(again.game().Stamina.NowValue(), lives + 3);
  EXPECT_FLOAT_EQ(again.turn().UpgradeTimes, 1.0f);
  EXPECT_TRUE(again.session().log().Contains("[LuckyTurn]"));
  // Once the save is written the prize is gone from it: a third start pays nothing more.
  again.host().RunFor(3.2f);
  JObjectPtr saved = JObject::Parse(ReadFile(dirs_.save()));
  ASSERT_TRUE(saved);
  EXPECT_FALSE((*saved)["LuckyTurn"]->GetObject()->ContainsKey("PendingPrize"));
  // The added lives and the removal of the owed prize have to reach the same save; one without the
  // other would lose the prize or pay it again.
  EXPECT_EQ(saved->Get("Game.Stamina.Value")->AsInt(), lives + 3);
}

TEST_F(LuckyTurnModuleTest, TheStoredEntryIsReadWithDefaultsAndBounds) {
  struct Case {
    const char* name;
    const char* entry;
    int turns;
    float times;
    bool firstOpen;
    std::optional<T> pending;
    bool logged;
  };
  // Absent members take their defaults silently, while bad ones are logged and replaced: 9 turns
  // become 3, a multiplier of 7 becomes 3 and 0.5 becomes 1. An unusable pending prize is dropped.
  const Case cases[] = {
      {"older save, no member", R"({"TodayTurnTimes":2,"LastTurnTime":5,"UpgradeTimes":2.5,"isFirstOpenToday":false})",
       2, 2.5f, false, std::nullopt, false},
      {"empty", "{}", 0, 1.0f, true, std::nullopt, false},
      {"too many turns, multiplier too high", R"({"TodayTurnTimes":9,"UpgradeTimes":7})", 3, 3.0f, true, std::nullopt,
       true},
      {"multiplier below 1", R"({"UpgradeTimes":0.5})", 0, 1.0f, true, std::nullopt, true},
      {"multiplier not a number", R"({"UpgradeTimes":"lots"})", 0, 1.0f, true, std::nullopt, true},
      {"pending of an unknown type", R"({"PendingPrize":{"Type":9,"UpgradeTimes":1}})", 0, 1.0f, true, std::nullopt,
       true},
      {"pending not an object", R"({"PendingPrize":3})", 0, 1.0f, true, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto module = std::make_unique<LuckyTurnModule>();
    engine::LogCapture log;
    bool done = false;
    // Init runs here without a booted client, and its callback must be called even for a damaged
    // entry.
    module->Init(JObject::Parse(std::string(R"({"LuckyTurn":)") + c.entry + "}"), [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(module->TodayTurnTimes, c.turns);
    EXPECT_FLOAT_EQ(module->UpgradeTimes, c.times);
    EXPECT_EQ(module->isFirstOpenToday, c.firstOpen);
    EXPECT_EQ(module->PendingPrize, c.pending);
    EXPECT_EQ(log.Contains(engine::LogLevel::Error, "LuckyTurn"), c.logged);
    module->Destroy();
  }
}

TEST_F(LuckyTurnModuleTest, UpgradesCostFiveGemsUpToThreeAndAreRefusedBeyondOrWithoutGems) {
  DailyRun run(dirs_, Jan(5));
  ASSERT_TRUE(run.Boot());
  LuckyTurnModule& turn = run.turn();
  // Four upgrades at 5 gems take 20 of the 22, which leaves 2.
  run.game().Gems = 22;
  for (float expected : {1.5f, 2.0f, 2.5f, 3.0f}) {
    EXPECT_TRUE(turn.Upgrade());
    EXPECT_FLOAT_EQ(turn.UpgradeTimes, expected);
  }
  EXPECT_EQ(run.game().Gems, 2);
  // Plenty of gems, so the refusal can come only from the ceiling; below, the multiplier is
  // lowered again so that it can come only from the price.
  run.game().Gems = 100;
  EXPECT_FALSE(turn.Upgrade());  // at the ceiling
  EXPECT_EQ(run.game().Gems, 100);
  turn.UpgradeTimes = 1.0f;
  run.game().Gems = 4;
  EXPECT_FALSE(turn.Upgrade());  // too few gems
  EXPECT_EQ(run.game().Gems, 4);
  EXPECT_FLOAT_EQ(turn.UpgradeTimes, 1.0f);
}

TEST_F(LuckyTurnModuleTest, AGameClosedRightAfterAnUpgradeKeepsWhatTheGemsBought) {
  int gems = 0;
  {
    DailyRun run(dirs_, Jan(5));
    ASSERT_TRUE(run.Boot());
    gems = run.game().Gems;
    ASSERT_TRUE(run.turn().Upgrade());
    // The process ends here, before the periodic save.
  }
  // Still the same day, since a rollover would reset the multiplier that this test expects to
  // find.
  DailyRun again(dirs_, Jan(5, 12, 1));
  ASSERT_TRUE(again.Boot());
  EXPECT_EQ(again.game().Gems, gems - 5);
  EXPECT_FLOAT_EQ(again.turn().UpgradeTimes, 1.5f);
}

TEST_F(LuckyTurnModuleTest, AnExtraSpinGivesOneBackButNeverBelowNone) {
  DailyRun run(dirs_, Jan(5));
  ASSERT_TRUE(run.Boot());
  LuckyTurnModule& turn = run.turn();
  // Two of the day's three spins are used up, so the extra-spin prize lands on the last one: the
  // count goes to 3, then back to 2 when it is paid.
  for (int i = 0; i < 2; ++i) {
    turn.Turn(T::CoinX15);
    turn.GetReward();
  }
  turn.Turn(T::FreeAgain_1);
  EXPECT_EQ(turn.TurnsLeft(), 0);
  ASSERT_TRUE(turn.GetReward());
  EXPECT_EQ(turn.TodayTurnTimes, 2);
  EXPECT_EQ(turn.TurnsLeft(), 1);
  // A rollover during the spin already gave every spin back.
  turn.Turn(T::FreeAgain_2);
  // The refresh sets the count to 0 while the prize is still owed. Paying it would then give -1
  // without the lower bound.
  turn.RefreshInfo();
  ASSERT_TRUE(turn.GetReward());
  EXPECT_EQ(turn.TodayTurnTimes, 0);
}

TEST_F(LuckyTurnModuleTest, ASpinNeverReplacesAPrizeStillOwed) {
  DailyRun run(dirs_, Jan(5));
  ASSERT_TRUE(run.Boot());
  const int gems = run.game().Gems;
  run.turn().Turn(T::CoinX99);
  run.turn().Turn(T::CoinX15);
  // The second Turn has already paid the first prize of 99 before recording its own, so GetReward
  // has just the 15 left to pay.
  EXPECT_EQ(run.game().Gems, gems + 99);
  ASSERT_TRUE(run.turn().GetReward());
  EXPECT_EQ(run.game().Gems, gems + 99 + 15);
}

// The mark needs both a spin left and a video ready; the test takes away each in turn.
TEST_F(LuckyTurnModuleTest, TheRolloverResetsTheDayAndTheMarkFollowsSpinsAndVideos) {
  DailyRun run(dirs_, Jan(5, 23, 59, 50));
  ASSERT_TRUE(run.Boot());
  LuckyTurnModule& turn = run.turn();
  run.Pass(0);
  EXPECT_TRUE(turn.NotifyMark.IsNotify());
  // The module learns of the changed answer when its timer next runs, which is why a Pass follows
  // each change.
  run.native().Returns("isVideoAdsReady", false);
  run.Pass(0);
  EXPECT_FALSE(turn.NotifyMark.IsNotify());
  run.native().Returns("isVideoAdsReady", true);
  run.Pass(0);
  EXPECT_TRUE(turn.NotifyMark.IsNotify());

  run.game().Gems = 50;
  ASSERT_TRUE(turn.Upgrade());
  turn.CheckNotify();
  for (int i = 0; i < 3; ++i) {
    turn.Turn(T::StaminaX1);
    turn.GetReward();
  }
  // Paying the spins put the multiplier back to 1, so this upgrade raises it to 1.5 and gives the
  // rollover something to reset.
  ASSERT_TRUE(turn.Upgrade());
  EXPECT_EQ(turn.TurnsLeft(), 0);
  EXPECT_FALSE(turn.NotifyMark.IsNotify());  // at once, not only at the next refresh
  EXPECT_FALSE(turn.isFirstOpenToday);

  // Starting at 23:59:50, 15 seconds more crosses midnight, and the run that follows lets the
  // rollover check fire.
  run.Pass(15);  // past midnight
  EXPECT_EQ(turn.TodayTurnTimes, 0);
  EXPECT_FLOAT_EQ(turn.UpgradeTimes, 1.0f);
  EXPECT_TRUE(turn.isFirstOpenToday);
  EXPECT_TRUE(turn.NotifyMark.IsNotify());
}

}  // namespace
}  // namespace GameClient::Testing
