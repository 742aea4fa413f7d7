// The ads module through a real start-up and the scripted host: the saved "Ads" entry, what each
// operation asks of the host, rewards only on a finished video, the shop's three videos a day, the
// unlock by gems and the rectangle text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AdsTestSupport.h"
#include "game/progress/InitScript.h"

namespace GameClient::Testing {
namespace {

// Adds nothing to AdsTest; it gives these tests a suite name of their own.
class AdsModuleTest : public AdsTest {};

TEST_F(AdsModuleTest, AFreshSaveStartsWithTheDefaultsAndSavesThemInItsOwnEntry) {
  DataDir data;
  Run run(data);
  ASSERT_TRUE(run.Boot());
  AdsModule& ads = run.ads();
  EXPECT_FALSE(ads.IsVip);
  EXPECT_EQ(ads.WatchTimes, 0);
  EXPECT_EQ(ads.AdUnlockLevel, 100);
  EXPECT_EQ(ads.EndWatchTime, 0);
  EXPECT_EQ(ads.RewardGems, 25);
  EXPECT_EQ(ads.AddScore, 1200);
  EXPECT_EQ(ads.NoPayAdsTime, 0);
  EXPECT_FLOAT_EQ(ads.NoPayAdsColdTime, 120);
  EXPECT_TRUE(ads.IsCanWatchAds());
  // Start-up starts the ad networks, then shows the banner.
  std::vector<std::string> order;
  // Picks out the two calls whose order matters, so other host calls in between do not disturb the
  // test.
  for (const RecordedCall& call : run.host->calls()) {
    if (call.method == "initAds" || call.method == "showBannerAds") order.push_back(call.method);
  }
  ASSERT_GE(order.size(), 2u) << run.host->Transcript();
  EXPECT_EQ(order[0], "initAds");
  EXPECT_EQ(order[1], "showBannerAds");
  EXPECT_EQ(run.host->CallsOf("showBannerAds")[0].Arg<std::string>(0), "default");

  GameClient::Client::Ins->Save();
  // Four members are stored. The reward size, the score bonus and the pause between videos are not
  // among them.
  EXPECT_EQ(SavedAds(data)->ToString(), R"({"IsVip":false,"WatchTimes":0,"AdUnlockLevel":100,"EndWatchTime":0})");
  // The entry sits in the module order of the document: first.
  EXPECT_EQ(SavedDocument(data)->ToString().rfind(R"({"Ads":)", 0), 0u);
}

// A bad member costs only itself: with IsVip set to "often", the watch count 1 and the limit 110
// are still loaded. Values out of range go back to their defaults, so a limit of 40 becomes 100
// and a count of -3 becomes 0. An entry that is no object gives the defaults throughout.
TEST_F(AdsModuleTest, StoredEntriesLoadMemberByMemberAndMissingOnesTakeTheirDefaults) {
  struct Case {
    const char* name;
    const char* ads;
    bool vip;
    int watchTimes;
    int unlockLevel;
    std::int64_t endWatchTime;
    bool logsAnError;
  };
  const Case cases[] = {
      {"only IsVip", R"({"IsVip":true})", true, 0, 100, 0, false},
      {"everything", R"({"IsVip":false,"WatchTimes":2,"AdUnlockLevel":130,"EndWatchTime":1767311999})", false, 2, 130,
       1767311999, false},
      {"a flag that is not one", R"({"IsVip":"often","WatchTimes":1,"AdUnlockLevel":110})", false, 1, 110, 0, true},
      {"below the free levels", R"({"AdUnlockLevel":40,"WatchTimes":-3})", false, 0, 100, 0, true},
      {"not an object", R"([1,2])", false, 0, 100, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataDir data;
    WriteSave(data, std::string(R"({"Ads":)") + c.ads + "}");
    Run run(data);
    ASSERT_TRUE(run.Boot());
    AdsModule& ads = run.ads();
    EXPECT_EQ(ads.IsVip, c.vip);
    EXPECT_EQ(ads.WatchTimes, c.watchTimes);
    EXPECT_EQ(ads.AdUnlockLevel, c.unlockLevel);
    EXPECT_EQ(ads.EndWatchTime, c.endWatchTime);
    // Compared in both directions: bad entries must log an error, and good ones must not.
    EXPECT_EQ(run.game.host().log().Contains(engine::LogLevel::Error, "Ads"), c.logsAnError);
    // A VIP player gets no banner, from the start on.
    EXPECT_EQ(run.host->CountOf("showBannerAds") == 0, c.vip);
  }
}

// The status has to be the JSON value true. The string "true", a missing member, an array and text
// that is no JSON count as not paid.
TEST_F(AdsModuleTest, ARewardIsPaidOnlyForAFinishAnswerWhoseStatusIsTrue) {
  struct Case {
    const char* finish;
    bool paid;
  };
  const Case cases[] = {
      {R"({"Status":true})", true},
      {R"({"Status":false})", false},
      {R"({})", false},
      {R"({"Status":"true"})", false},
      {"not json", false},
      {"[true]", false},
  };
  DataDir data;
  Run run(data);
  ASSERT_TRUE(run.Boot());
  // One run serves all the cases. The counter starts anew in each, while the recorded calls pile
  // up, which is why the latest call is taken from the back.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.finish);
    run.VideosEnd(c.finish);
    int paid = 0;
    run.ads().ShowVideoAds([&] { ++paid; });
    EXPECT_EQ(paid, 0);  // never inside the call
    run.Deliver();
    EXPECT_EQ(paid, c.paid ? 1 : 0);
    const RecordedCall call = run.host->CallsOf("showVideoAds").back();
    EXPECT_EQ(call.Arg<std::string>(0), "default");
  }
  EXPECT_FALSE(run.game.host().log().Contains(engine::LogLevel::Error, ""));
}

// The third video resets the count to 0 and sets the end of the day as the time until which the
// shop videos are blocked. After three videos of 25 gems the player has 75 more.
TEST_F(AdsModuleTest, ThreeShopVideosInADayBlockTheShopVideosUntilMidnight) {
  DataDir data;
  Run run(data);
  ASSERT_TRUE(run.Boot());
  run.VideosEnd(R"({"Status":true})");
  AdsModule& ads = run.ads();
  const int gems = run.progress().Gems;
  for (int video = 1; video <= 3; ++video) {
    SCOPED_TRACE(video);
    ASSERT_TRUE(ads.IsCanWatchAds());
    int done = 0;
    ads.WatchAdsGetGems([&] { ++done; });
    run.Deliver();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(run.progress().Gems, gems + 25 * video);
    EXPECT_EQ(ads.WatchTimes, video == 3 ? 0 : video);
  }
  EXPECT_EQ(ads.EndWatchTime, kEndOfFirstDay);
  EXPECT_FALSE(ads.IsCanWatchAds());
  // Saved at once, with the gems.
  EXPECT_EQ((*SavedAds(data))["EndWatchTime"]->OptLong(0), kEndOfFirstDay);
  EXPECT_EQ((*SavedAds(data))["WatchTimes"]->OptInt(-1), 0);
  EXPECT_EQ((*(*SavedDocument(data))["Game"]->OptObject())["Gems"]->OptInt(0), gems + 75);

  run.game.host().clock().Set(static_cast<double>(kEndOfFirstDay));
  // The block still holds at the stored second itself and ends just after it. The step of half a
  // second shows that the clock is not cut to whole seconds before the comparison.
  EXPECT_FALSE(ads.IsCanWatchAds());
  run.game.host().clock().Set(static_cast<double>(kEndOfFirstDay) + 0.5);
  EXPECT_TRUE(ads.IsCanWatchAds());
  run.game.host().clock().Set(static_cast<double>(kEndOfFirstDay) + 1);
  EXPECT_TRUE(ads.IsCanWatchAds());
}

// The count is not tied to a date. Two videos on the first day and one on the next make three, and
// the block then lasts until the end of the second day.
TEST_F(AdsModuleTest, FewerThanThreeVideosCarryOverToTheNextDay) {
  DataDir data;
  {
    Run run(data);
    ASSERT_TRUE(run.Boot());
    run.VideosEnd(R"({"Status":true})");
    for (int video = 0; video < 2; ++video) {
      // An empty callback is allowed; the video is counted all the same.
      run.ads().WatchAdsGetGems({});
      run.Deliver();
    }
    EXPECT_EQ(run.ads().WatchTimes, 2);
    GameClient::Client::Ins->Save();
  }
  // 86400 is one day in seconds, so the second run starts at the same hour of the next day.
  Run nextDay(data, kMorning + 86400);
  ASSERT_TRUE(nextDay.Boot());
  EXPECT_EQ(nextDay.ads().WatchTimes, 2);
  nextDay.VideosEnd(R"({"Status":true})");
  nextDay.ads().WatchAdsGetGems({});
  nextDay.Deliver();
  EXPECT_EQ(nextDay.ads().WatchTimes, 0);
  EXPECT_EQ(nextDay.ads().EndWatchTime, kEndOfFirstDay + 86400);
  EXPECT_FALSE(nextDay.ads().IsCanWatchAds());
}

TEST_F(AdsModuleTest, AShopVideoPaysFiftyGemsToAVipPlayerAndTwentyFiveToOthers) {
  for (bool vip : {false, true}) {
    SCOPED_TRACE(vip ? "VIP" : "not VIP");
    DataDir data;
    Run run(data);
    ASSERT_TRUE(run.Boot());
    // Set on the running module here, so the payment has to follow the flag as it is now and not
    // as it was loaded.
    run.ads().SetVip(vip);
    run.VideosEnd(R"({"Status":true})");
    const int gems = run.progress().Gems;
    run.ads().WatchAdsGetGems({});
    run.Deliver();
    EXPECT_EQ(run.progress().Gems, gems + (vip ? 50 : 25));
    // After the payment no gems are left waiting in this counter.
    EXPECT_EQ(InitScript::waitedPurchaseGems, 0);
  }
}

// The price is a minimum that may be met exactly: 180 gems leave 0 and 500 leave 320. With 179 the
// call returns false and changes neither gems nor limit.
TEST_F(AdsModuleTest, UnlockingByGemsNeedsTheWholePrice) {
  struct Case {
    int gems;
    bool unlocks;
  };
  for (const Case& c : {Case{179, false}, Case{180, true}, Case{500, true}}) {
    SCOPED_TRACE(c.gems);
    DataDir data;
    Run run(data);
    ASSERT_TRUE(run.Boot());
    run.progress().Gems = c.gems;
    EXPECT_EQ(run.ads().BuyToUnlockLevel(180), c.unlocks);
    EXPECT_EQ(run.progress().Gems, c.unlocks ? c.gems - 180 : c.gems);
    EXPECT_EQ(run.ads().AdUnlockLevel, c.unlocks ? 110 : 100);
    if (c.unlocks) {
      EXPECT_EQ((*SavedAds(data))["AdUnlockLevel"]->OptInt(0), 110);
    }
  }
}

TEST_F(AdsModuleTest, AWatchedUnlockVideoOpensTenMoreLevelsAndSaves) {
  DataDir data;
  Run run(data);
  ASSERT_TRUE(run.Boot());
  run.VideosEnd(R"({"Status":false})");
  // Called without a callback, and with a video that is not finished: the limit stays at 100.
  run.ads().ShowAdUnlockLevel();
  run.Deliver();
  EXPECT_EQ(run.ads().AdUnlockLevel, 100);
  run.VideosEnd(R"({"Status":true})");
  int done = 0;
  run.ads().ShowAdUnlockLevel([&] { ++done; });
  run.Deliver();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(run.ads().AdUnlockLevel, 110);
  EXPECT_EQ((*SavedAds(data))["AdUnlockLevel"]->OptInt(0), 110);
  // The map's rule reads it: 110 opens, 111 asks for the next unlock.
  for (int level = 1; level <= 110; ++level) run.progress().GetLevelInfo(level)->StarCount = 1;
  EXPECT_EQ(run.progress().GetLevelEnterState(110), LevelEnterState::CanEnter);
  EXPECT_EQ(run.progress().GetLevelEnterState(111), LevelEnterState::AdUnlock);
}

// The same calls are made before and after the player becomes VIP. The first round shows that they
// do reach the host, so the silence of the second round means something.
TEST_F(AdsModuleTest, VipPlayersGetNoBannersOrInterstitialsAndTheFlagIsSaved) {
  DataDir data;
  Run run(data);
  ASSERT_TRUE(run.Boot());
  AdsModule& ads = run.ads();
  run.host->ClearCalls();
  ads.ShowBannerAds();
  ads.ShowInterAds("pause");
  // Completing a level asks for an interstitial of its own, under the name "complete"; that makes
  // two with the one above.
  run.progress().CompleteLevel();
  EXPECT_EQ(run.host->CountOf("showBannerAds"), 1);
  ASSERT_EQ(run.host->CountOf("showInterAds"), 2);
  EXPECT_EQ(run.host->CallsOf("showInterAds")[0].Arg<std::string>(0), "pause");
  EXPECT_EQ(run.host->CallsOf("showInterAds")[1].Arg<std::string>(0), "complete");

  ads.SetVip(true);
  // SetVip stores the flag at once, so the save file already holds it.
  EXPECT_TRUE((*SavedAds(data))["IsVip"]->OptBool(false));
  run.host->ClearCalls();
  ads.ShowBannerAds();
  ads.ShowInterAds("pause");
  run.progress().CompleteLevel();
  ads.HideBannerAds();
  // The whole transcript is compared, so one extra call of any kind would fail. Hiding a banner
  // still goes through for a VIP player.
  EXPECT_EQ(run.host->Transcript(), "hideBannerAds()\n");
  // The caller's own interstitial is not checked.
  ads.ShowInter("pause", {}, {});
  EXPECT_EQ(run.host->CountOf("showInterAds"), 1);
  EXPECT_TRUE(GameClient::GameModule::Links().Vip());
}

// A rectangle is measured from the bottom of the screen and the text from the top, so y is turned
// over. For {135, 0, 270, 240} on 540 x 960, x is 135 / 540 = 0.25, the top is 1 - (0 + 240) / 960
// = 0.75, and the size is 0.5 by 0.25. A screen of size zero gives zeros and no division by zero.
TEST_F(AdsModuleTest, TheRectangleTextGivesFractionsOfTheScreenFromItsTopLeft) {
  struct Case {
    engine::Rect rect;
    engine::Vec2 screen;
    const char* text;
  };
  const Case cases[] = {
      {{0, 0, 540, 960}, {540, 960}, "0|0|1|1"},
      {{135, 0, 270, 240}, {540, 960}, "0.25|0.75|0.5|0.25"},
      {{135, 720, 270, 240}, {540, 960}, "0.25|0|0.5|0.25"},
      {{0, 0, 540, 960}, {0, 0}, "0|0|0|0"},
  };
  for (const Case& c : cases) EXPECT_EQ(AdsModule::RectText(c.rect, c.screen), c.text);
}

TEST_F(AdsModuleTest, NativeAndFloatingAdsNeedARectangle) {
  DataDir data;
  Run run(data);
  ASSERT_TRUE(run.Boot());
  run.host->ClearCalls();
  const engine::Vec2 screen{static_cast<float>(run.game.host().renderer().width()),
                            static_cast<float>(run.game.host().renderer().height())};
  run.ads().ShowNative(engine::Rect{0, 0, screen.x, screen.y}, "");
  // This is the upper left quarter: it starts at half the height and reaches the top, so its text
  // begins with 0|0.
  run.ads().ShowFloat(engine::Rect{0, screen.y / 2, screen.x / 2, screen.y / 2}, "map");
  // Without a rectangle nothing is sent to the host, which the full transcript below confirms, and
  // an error is logged.
  run.ads().ShowNative(std::nullopt, "");
  run.ads().ShowFloat(std::nullopt, "map");
  run.ads().HideNative();
  run.ads().HideFloat();
  EXPECT_EQ(
      run.host->Transcript(),
      "showNativeAds(\"\", \"0|0|1|1\")\nshowFloatAds(\"map\", \"0|0|0.5|0.5\")\nhideNativeAds()\nhideFloatAds()\n");
  EXPECT_TRUE(run.game.host().log().Contains(engine::LogLevel::Error, "[AdModule]:ShowNative Rect is NULL"));
  EXPECT_TRUE(run.game.host().log().Contains(engine::LogLevel::Error, "[AdModule]:ShowFloat Rect is NULL"));
}

// The decoy is a plain copy beside the protected value. Changing it does not change what a read
// returns, but the difference is noticed and logged as a warning.
TEST_F(AdsModuleTest, AProtectedCounterEditedInMemoryKeepsItsValue) {
  Guarded<std::int32_t> gems = 25;
  Guarded<bool> vip = false;
  Guarded<std::int64_t> until = 1767311999;
  // The capture starts before the edits, so the warnings they cause are counted from zero.
  engine::LogCapture log;
  gems.decoyForTests() = 99999;
  vip.decoyForTests() = true;
  until.decoyForTests() = 0;
  EXPECT_EQ(gems, 25);
  EXPECT_FALSE(vip);
  EXPECT_EQ(until, 1767311999);
  // Three edited values, each read once, give three warnings.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 3u);
  // The sum starts from the protected 25 and not from the edited 99999. Decoy and value agree
  // afterwards, so the count of warnings stays at three.
  gems += 5;
  EXPECT_EQ(gems, 30);
  EXPECT_EQ(gems.decoyForTests(), 30);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 3u);
}

}  // namespace
}  // namespace GameClient::Testing
