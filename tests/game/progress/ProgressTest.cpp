// Progress and wallet: first run, the stored entry, unlock states, best stars and scores, the day
// rollover, the economy entry points and the map's star store.

#include <gtest/gtest.h>

#include "engine/platform/Preferences.h"
#include "game/board/LevelEditorBase.h"
#include "game/client/DateTimeExt.h"
#include "game/progress/GameModule.h"
#include "game/progress/InitScript.h"
#include "tests/game/client/ClientTestSupport.h"

namespace GameClient {
namespace {

using namespace Testing;
using ZynPlugin::Data::Json::JObject;

// These tests check how progress, gems and lives are read from the "Game" entry of the save,
// changed in play and written back. Tests of pure rules feed JSON text to a bare GameModule
// through FromEntry. The others boot a Session on a test folder, act through Client::Ins->Game,
// InitScript or MapProgressStore, and often read the file back with SavedGame. Where time matters
// the clock is set before Boot, because loading already compares stored times with it. The hooks
// in GameModule::Links() and the pending purchase are static, so the fixture resets them around
// the tests.
engine::LocalDateTime At(int day, int hour, int minute) { return {2026, 1, day, hour, minute, 0, 4}; }

class ProgressTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    GameModule::Links() = {};
    GameModule::Install();
  }
  void TearDown() override {
    // Tests install hooks that capture their own locals by reference; left in place, they would be
    // called after those locals are gone.
    GameModule::Links() = {};
    // This count is static, so a purchase left pending by one test would be credited in the next.
    InitScript::waitedPurchaseGems = 0;
    ClientTest::TearDown();
  }

  // A module read from a "Game" entry without a client (pure rules).
  static std::unique_ptr<GameModule> FromEntry(const std::string& entry) {
    // Init takes a whole save document, so the entry text is wrapped under "Game" first. The
    // callback has to run before Init returns: the check on done comes straight after, and the
    // flag it writes is a local.
    auto game = std::make_unique<GameModule>();
    bool done = false;
    game->Init(JObject::Parse(R"({"Game":)" + entry + "}"), [&] { done = true; });
    EXPECT_TRUE(done);
    return game;
  }

  // Parses the file on disk again, so a test sees what was really written and not the module in
  // memory. Returns null when the text does not parse.
  static JObjectPtr SavedGame(const TestDirs& dirs) {
    JObjectPtr doc = JObject::Parse(ReadFile(dirs.save()));
    return doc ? (*doc)["Game"]->GetObject() : nullptr;
  }
};

TEST_F(ProgressTest, FirstRunGivesTheStartingWalletFullLivesAndOnlyLevelOneOpen) {
  Session session(dirs_);
  session.engine().clock().Set(At(1, 12, 0));
  ASSERT_TRUE(session.Boot());
  GameModule* game = Client::Ins->Game;
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->Gems, 20);
  // The first load hands out the 20 starting gems and clears the flag at once, so a second load
  // will not hand them out again.
  EXPECT_FALSE(game->IsNewPlayer);
  EXPECT_EQ(game->Stamina.NowValue(), 5);
  EXPECT_EQ(game->Stamina.MaxValue(), 5);
  EXPECT_EQ(game->LevelInfoDic.size(), 300u);
  EXPECT_EQ(game->ClearLevel(), 1);
  EXPECT_FALSE(game->IsLevelLock(1));
  EXPECT_TRUE(game->IsLevelLock(2));
  EXPECT_EQ(game->GetLevelEnterState(2), LevelEnterState::LevelLock);
  // At() has no seconds, so 59 are added to 23:59 to reach the last second of the day.
  EXPECT_EQ(game->TodayTime235959, DateTimeExt::ToTimeStamp(engine::Clock::FromDateTime(At(1, 23, 59)) + 59));

  Client::Ins->Save();
  JObjectPtr saved = SavedGame(dirs_);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->Keys(), (std::vector<std::string>{"Level", "IsNewPlayer", "Gems", "Stamina", "LastExitGameTime"}));
  // Memory holds 300 levels, but none has a star yet and starless levels are not written.
  EXPECT_EQ((*saved)["Level"]->Count(), 0);
  EXPECT_EQ((*saved)["Gems"]->AsInt(), 20);
}

TEST_F(ProgressTest, TheStoredEntryIsReadWithItsDefaults) {
  struct Case {
    const char* name;
    const char* entry;
    int gems;
    // Compared with MaxValue(), not with the current count, which is why the case with two stored
    // lives expects 5.
    int lives;
  };
  const Case cases[] = {
      {"no IsNewPlayer: the first gems replace the stored ones", R"({"Gems": 7})", 20, 5},
      {"a known player keeps the stored gems", R"({"Gems": 7, "IsNewPlayer": false})", 7, 5},
      {"stored lives", R"({"Gems": 3, "IsNewPlayer": false, "Stamina": {"Value": 2, "RestoreStart": 0}})", 3, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto game = FromEntry(c.entry);
    EXPECT_EQ(game->Gems, c.gems);
    EXPECT_FALSE(game->IsNewPlayer);
    EXPECT_EQ(game->Stamina.MaxValue(), c.lives);
  }
  // A long-past refill start means the two stored lives have long been refilled.
  EXPECT_EQ(FromEntry(cases[2].entry)->Stamina.value(), 2);
}

TEST_F(ProgressTest, OnlyKnownLevelKeysAreReadAndABrokenLevelIsSkipped) {
  // Keys are trimmed before they are read, so " 7 " counts as level 7. Valid levels run from 1 to
  // 300; 0, -1, 301 and "abc" are dropped.
  auto game = FromEntry(R"({"Level": {"3": {"Star": 2, "Score": 900}, "0": {"Star": 3}, "-1": {"Star": 3},
                                      "301": {"Star": 3}, "abc": {"Star": 3}, " 7 ": {"Star": 1, "Score": 5}}})");
  EXPECT_EQ(game->GetLevelStar(3), 2);
  EXPECT_EQ(game->GetLevelInfo(3)->Score, 900);
  EXPECT_EQ(game->GetLevelStar(7), 1);
  // Counting the starred levels over the whole dictionary also catches a rejected key that landed
  // under some other index.
  int starred = 0;
  for (const auto& [index, info] : game->LevelInfoDic) starred += info.StarCount > 0 ? 1 : 0;
  EXPECT_EQ(starred, 2);

  engine::LogCapture log;
  // Level 4 holds a number where an object belongs. It is skipped and logged, while level 5 after
  // it and the gems beside it still load.
  auto broken = FromEntry(R"({"Level": {"4": 3, "5": {"Star": 2}}, "IsNewPlayer": false, "Gems": 9})");
  EXPECT_EQ(broken->GetLevelStar(4), 0);
  EXPECT_EQ(broken->GetLevelStar(5), 2);
  EXPECT_EQ(broken->Gems, 9);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, R"(The save entry "Game.Level" has an unusable "4" (3))"));
}

TEST_F(ProgressTest, ABadMemberOfTheSaveCostsOnlyItselfAndTheNextSaveWritesTheRestBack) {
  const engine::LocalDateTime noon = At(1, 12, 0);
  const std::int64_t now = DateTimeExt::ToTimeStamp(engine::Clock::FromDateTime(noon));
  // A save after an unreadable last exit writes the end of the current day. Using that same value
  // here lets the "soon" case expect the good entry.
  const std::int64_t endOfDay = DateTimeExt::ToTimeStamp(engine::Clock::FromDateTime(At(1, 23, 59)) + 59);
  // 100 seconds is less than the 900 one life takes, so the three stored lives stay three and
  // their refill start is written back unchanged.
  const std::string since = std::to_string(now - 100);
  const std::string level1 = R"("1":{"Star":3,"Score":900})";
  const std::string level2 = R"("2":{"Star":2,"Score":500})";
  const std::string levels = R"("Level":{)" + level1 + "," + level2 + "}";
  const std::string stamina = R"("Stamina":{"Value":3,"RestoreStart":)" + since + "}";
  const std::string last = R"("LastExitGameTime":)" + std::to_string(endOfDay);
  // Joins the members in the order the module writes them. That order matters, because the saved
  // entry is compared as text.
  const auto entry = [&](std::string l, std::string isNew, std::string gems, std::string s, std::string t) {
    std::string text = "{";
    for (const std::string* part : {&l, &isNew, &gems, &s, &t}) {
      if (part->empty()) continue;
      // A size of 1 means that just the opening brace is there, so the first member gets no comma
      // before it.
      if (text.size() > 1) text += ",";
      text += *part;
    }
    return text + "}";
  };
  const std::string isNew = R"("IsNewPlayer":false)";
  const std::string gems = R"("Gems":77)";

  struct Case {
    const char* name;
    std::string stored;
    std::string saved;   // the "Game" entry the next save writes
    bool logged = true;  // a missing member takes its default quietly
  };
  // Doubles as the expected result where the replacement for a bad member equals the good value,
  // as with the new-player flag.
  const std::string good = entry(levels, isNew, gems, stamina, last);
  const std::string maxInt = R"("Gems":2147483647)";
  // Replacements differ by member. Unreadable stars become 1, which keeps the level and its score
  // in the save; an unreadable score becomes 0. A flag of the wrong type reads as a known player,
  // so the 77 gems stay, while a missing flag would bring 20. Broken lives become a full 5 with
  // start 0, but lives missing just their start keep the 3 and refill from now. The star count
  // 4294967297 is 2^32 + 1: cut to 32 bits it would read 1, so 2147483647 shows that it is
  // clamped.
  const Case cases[] = {
      {"a level that is not an object", entry(R"("Level":{"1":5,)" + level2 + "}", isNew, gems, stamina, last),
       entry(R"("Level":{)" + level2 + "}", isNew, gems, stamina, last)},
      {"levels that are not an object", entry(R"("Level":[1,2])", isNew, gems, stamina, last),
       entry(R"("Level":{})", isNew, gems, stamina, last)},
      {"a level whose stars are not a number",
       entry(R"("Level":{"1":{"Star":"x","Score":900},)" + level2 + "}", isNew, gems, stamina, last),
       entry(R"("Level":{"1":{"Star":1,"Score":900},)" + level2 + "}", isNew, gems, stamina, last)},
      {"a level whose score is not a number",
       entry(R"("Level":{"1":{"Star":3,"Score":[]},)" + level2 + "}", isNew, gems, stamina, last),
       entry(R"("Level":{"1":{"Star":3,"Score":0},)" + level2 + "}", isNew, gems, stamina, last)},
      {"a new-player flag that is not a bool", entry(levels, R"("IsNewPlayer":"yes")", gems, stamina, last), good},
      {"gems that are not a number", entry(levels, isNew, R"("Gems":"lots")", stamina, last),
       entry(levels, isNew, R"("Gems":0)", stamina, last)},
      {"gems that are a bool", entry(levels, isNew, R"("Gems":true)", stamina, last),
       entry(levels, isNew, R"("Gems":0)", stamina, last)},
      {"lives that are not an object", entry(levels, isNew, gems, R"("Stamina":5)", last),
       entry(levels, isNew, gems, R"("Stamina":{"Value":5,"RestoreStart":0})", last)},
      {"a lives value that is not a number",
       entry(levels, isNew, gems, R"("Stamina":{"Value":"x","RestoreStart":)" + since + "}", last),
       entry(levels, isNew, gems, R"("Stamina":{"Value":5,"RestoreStart":0})", last)},
      {"lives without a refill start", entry(levels, isNew, gems, R"("Stamina":{"Value":3})", last),
       entry(levels, isNew, gems, R"("Stamina":{"Value":3,"RestoreStart":)" + std::to_string(now) + "}", last), false},
      {"a last exit that is not a number", entry(levels, isNew, gems, stamina, R"("LastExitGameTime":"soon")"), good},
      // Numbers beyond what the field holds read as its nearest bound.
      {"gems just above the int range", entry(levels, isNew, R"("Gems":2147483648)", stamina, last),
       entry(levels, isNew, maxInt, stamina, last)},
      {"gems far above it", entry(levels, isNew, R"("Gems":1e30)", stamina, last),
       entry(levels, isNew, maxInt, stamina, last)},
      {"gems below it", entry(levels, isNew, R"("Gems":-2147483649)", stamina, last),
       entry(levels, isNew, R"("Gems":-2147483648)", stamina, last)},
      {"stars and a score out of range",
       entry(R"("Level":{"1":{"Star":4294967297,"Score":-5},)" + level2 + "}", isNew, gems, stamina, last),
       entry(R"("Level":{"1":{"Star":2147483647,"Score":0},)" + level2 + "}", isNew, gems, stamina, last)},
      {"lives far above the int range",
       entry(levels, isNew, gems, R"("Stamina":{"Value":1e30,"RestoreStart":0})", last),
       entry(levels, isNew, gems, R"("Stamina":{"Value":2147483647,"RestoreStart":0})", last)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder per case keeps one case's save out of the next. It is declared before the
    // session, so it is also destroyed after it.
    TestDirs dirs;
    WriteFile(dirs.save(), R"({"Game":)" + c.stored + "}");
    Session session(dirs);
    session.engine().clock().Set(noon);
    ASSERT_TRUE(session.Boot());
    GameModule* game = Client::Ins->Game;
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(session.log().Contains(engine::LogLevel::Error, "[SaveData]"), c.logged);
    // The logged text means that initialisation went wrong; one bad member must not grow into
    // that.
    EXPECT_FALSE(session.log().Contains(engine::LogLevel::Error, "初始化出错"));
    Client::Ins->Save();
    JObjectPtr saved = SavedGame(dirs);
    ASSERT_TRUE(saved);
    // Comparing the whole text also proves that the members next to the bad one came through
    // unchanged and in order.
    EXPECT_EQ(saved->ToString(), c.saved);
  }

  // The good entry itself loads and saves unchanged, without a word in the log.
  TestDirs dirs;
  WriteFile(dirs.save(), R"({"Game":)" + good + "}");
  Session session(dirs);
  session.engine().clock().Set(noon);
  ASSERT_TRUE(session.Boot());
  EXPECT_EQ(Client::Ins->Game->Gems, 77);
  EXPECT_EQ(Client::Ins->Game->Stamina.NowValue(), 3);
  // Counts errors of every kind here, not just those marked [SaveData].
  EXPECT_EQ(session.log().Count(engine::LogLevel::Error), 0u);
  Client::Ins->Save();
  EXPECT_EQ(SavedGame(dirs)->ToString(), good);
}

TEST_F(ProgressTest, ALifeTimerInTheFutureNeverShowsFewerLivesAndRefillsFromNow) {
  const engine::LocalDateTime noon = At(1, 12, 0);
  const std::int64_t now = DateTimeExt::ToTimeStamp(engine::Clock::FromDateTime(noon));
  // Written by a device whose clock ran eight hours ahead.
  WriteFile(dirs_.save(), R"({"Game":{"IsNewPlayer":false,"Gems":30,"Stamina":{"Value":2,"RestoreStart":)" +
                              std::to_string(now + 8 * 3600) + "}}}");
  Session session(dirs_);
  session.engine().clock().Set(noon);
  ASSERT_TRUE(session.Boot());
  GameModule* game = Client::Ins->Game;
  // Taken at face value, a start 28800 seconds ahead at 900 seconds a life would come to 32 lives
  // lost. The stored 2 must stand instead.
  EXPECT_EQ(game->Stamina.NowValue(), 2);
  EXPECT_EQ(game->Stamina.RestoreNextTime(), 900);
  // Three of the five lives are missing, and the first of them needs a full 900 seconds because
  // the refill starts now.
  EXPECT_EQ(game->Stamina.RestoreAllTime(), 3 * 900);
  EXPECT_TRUE(session.log().Contains(engine::LogLevel::Warning, "in the future"));
  Client::Ins->Save();
  // The corrected start reaches the file too, so the next load no longer finds a time in the
  // future.
  EXPECT_EQ((*(*SavedGame(dirs_))["Stamina"])["RestoreStart"]->AsLong(), now);

  session.engine().clock().Advance(900);
  EXPECT_EQ(game->Stamina.NowValue(), 3);
  // The clock set back by a day while playing: the lives stay and refill from the new now.
  session.engine().clock().Advance(-86400);
  // The refill start now lies a day ahead of the clock, and it is pulled back to the new now just
  // as it was on loading.
  EXPECT_EQ(game->Stamina.NowValue(), 3);
  EXPECT_EQ(game->Stamina.RestoreNextTime(), 900);
  InitScript::SpendLife(3);
  EXPECT_EQ(game->Stamina.NowValue(), 0);
  // One full interval after the clock change gives exactly one life, so the day that was set back
  // is neither owed nor credited.
  session.engine().clock().Advance(900);
  EXPECT_EQ(game->Stamina.NowValue(), 1);
  EXPECT_FALSE(game->Stamina.IsReachMax());
}

TEST_F(ProgressTest, WinningKeepsTheBestStarsAndTheBestScore) {
  auto game = FromEntry("{}");
  game->WinLevel(3, 3, 500);
  // Stars and score are kept separately: the 3 stars come from the first win and the 800 points
  // from the second.
  game->WinLevel(3, 2, 800);
  EXPECT_EQ(game->GetLevelStar(3), 3);
  EXPECT_EQ(game->GetLevelInfo(3)->Score, 800);
  // Levels 0 and 301 lie outside 1 to 300. Winning them is ignored, and no entry is created for
  // 301.
  game->WinLevel(0, 3, 100);
  game->WinLevel(301, 3, 100);
  EXPECT_EQ(game->GetLevelInfo(301), nullptr);

  // Written past WinLevel on purpose: the getter caps what it reports at 3, whatever the field
  // holds.
  game->GetLevelInfo(4)->StarCount = 5;
  EXPECT_EQ(game->GetLevelStar(4), 3);
}

TEST_F(ProgressTest, ClearLevelCountsTheScoredLevelsFromTheStart) {
  auto game = FromEntry("{}");
  for (int level : {1, 2, 3, 5}) game->WinLevel(level, 1, 10);
  // Level 4 breaks the run, so the win on 5 does not count and 4 is the level to play next. With
  // all 300 won the result stays at 300 instead of moving on to 301.
  EXPECT_EQ(game->ClearLevel(), 4);
  for (int level = 1; level <= 300; ++level) game->WinLevel(level, 1, 10);
  EXPECT_EQ(game->ClearLevel(), 300);
}

TEST_F(ProgressTest, EnterStatesFollowLocksAdsAndVip) {
  auto game = FromEntry("{}");
  for (int level = 1; level <= 300; ++level) game->WinLevel(level, 1, 10);
  // Without stars on level 20, level 21 is locked again, and being a VIP does not lift that: the
  // lock is tested before the ad and VIP rules.
  game->GetLevelInfo(20)->StarCount = 0;
  bool vip = false;
  // Captured by reference, so the loop can switch the status between cases without installing the
  // hook again.
  GameModule::Links().IsVip = [&] { return vip; };
  struct Case {
    int level;
    bool vip;
    LevelEnterState state;
  };
  const Case cases[] = {
      {1, false, LevelEnterState::CanEnter},   {0, false, LevelEnterState::CanEnter},
      {21, false, LevelEnterState::LevelLock}, {21, true, LevelEnterState::LevelLock},
      {100, false, LevelEnterState::CanEnter}, {101, false, LevelEnterState::AdUnlock},
      {101, true, LevelEnterState::CanEnter},  {301, false, LevelEnterState::VipUnlock},
      {301, true, LevelEnterState::CanEnter},
  };
  for (const Case& c : cases) {
    vip = c.vip;
    EXPECT_EQ(game->GetLevelEnterState(c.level), c.state) << "level " << c.level << (c.vip ? " vip" : "");
  }
  vip = false;
  // The hook moves the last level that needs no ad from 100 to 150, which makes 151 the first to
  // ask for one.
  GameModule::Links().AdUnlockLevel = [] { return 150; };
  EXPECT_EQ(game->GetLevelEnterState(150), LevelEnterState::CanEnter);
  EXPECT_EQ(game->GetLevelEnterState(151), LevelEnterState::AdUnlock);
}

TEST_F(ProgressTest, TheEntryIsWrittenInItsKeyOrderWithOnlyStarredLevels) {
  auto game = FromEntry(R"({"IsNewPlayer": false, "Gems": 42, "LastExitGameTime": 1234,
                            "Stamina": {"Value": 3, "RestoreStart": 99}})");
  // Won in the order 12, 2 but written as 2, 12: levels are sorted by number, where sorting the
  // keys as text would put "12" first.
  game->WinLevel(12, 2, 300);
  game->WinLevel(2, 3, 1200);
  game->GetLevelInfo(5)->Score = 70;  // a score without stars is not kept
  EXPECT_EQ(game->ToJsonValue()->ToString(),
            R"({"Level":{"2":{"Star":3,"Score":1200},"12":{"Star":2,"Score":300}},"IsNewPlayer":false,"Gems":42,)"
            R"("Stamina":{"Value":3,"RestoreStart":99},"LastExitGameTime":1234})");
}

TEST_F(ProgressTest, ALevelClearedThroughTheMapStoreLosesItsScoreOnTheNextLoad) {
  Session session(dirs_);
  ASSERT_TRUE(session.Boot());
  GameModule* game = Client::Ins->Game;
  game->WinLevel(1, 2, 640);
  EXPECT_EQ(MapProgressStore::LoadLevelStarsCount(1), 2);
  // Clearing the stars through the store leaves the score in memory. A level without stars is not
  // written, though, so the 640 points are gone after the round trip below.
  MapProgressStore::SaveLevelStarsCount(1, 0);
  EXPECT_EQ(game->GetLevelInfo(1)->Score, 640);

  auto reloaded = FromEntry(game->ToJsonValue()->ToString());
  EXPECT_EQ(reloaded->GetLevelInfo(1)->Score, 0);

  // The store passes the count through as it is, 7 in and 7 out, whereas GetLevelStar limits its
  // answer to 3.
  MapProgressStore::SaveLevelStarsCount(2, 7);
  EXPECT_EQ(MapProgressStore::LoadLevelStarsCount(2), 7);
  MapProgressStore::ClearLevelProgress(2);
  EXPECT_EQ(MapProgressStore::LoadLevelStarsCount(2), 0);
  // A level beyond the last one reads as 0 stars.
  EXPECT_EQ(MapProgressStore::LoadLevelStarsCount(400), 0);
}

TEST_F(ProgressTest, LeavingBeforeMidnightAndComingBackAfterFiresTheRolloverOnce) {
  {
    // The inner scope ends this session before the next one boots from the same folder.
    Session evening(dirs_);
    evening.engine().clock().Set(At(1, 23, 50));
    ASSERT_TRUE(evening.Boot());
    evening.engine().SendApplicationQuit();
  }
  Session morning(dirs_);
  morning.engine().clock().Set(At(2, 0, 10));
  ASSERT_TRUE(morning.Boot());
  int fired = 0;
  GameModule::EventOnTomorrow.Register([&](const ClientEvent&, const ClientEvent::Args&) { ++fired; });
  // Boot itself does not announce the new day. A periodic check does so a little later, which
  // leaves time to register a handler; 3.1 seconds are enough for one check.
  EXPECT_EQ(fired, 0);
  morning.host().RunFor(3.1f);
  EXPECT_EQ(fired, 1);
  // Further checks and a pause stay quiet, because the end of day has already moved on to day 2.
  morning.host().RunFor(6);
  morning.engine().SendApplicationPause(true);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(Client::Ins->Game->TodayTime235959,
            DateTimeExt::ToTimeStamp(engine::Clock::FromDateTime(At(2, 23, 59)) + 59));

  // Midnight while playing: the next check after it.
  morning.engine().clock().Set(At(3, 0, 0));
  // Day 3 begins one second after the stored 23:59:59, so the next check announces it.
  morning.host().RunFor(3.1f);
  EXPECT_EQ(fired, 2);
}

TEST_F(ProgressTest, TheEconomyEntryPointsChangeTheWalletAndSave) {
  Session session(dirs_);
  ASSERT_TRUE(session.Boot());
  GameModule* game = Client::Ins->Game;
  int coins = 0;
  GameModule::Links().PlayCoinSound = [&] { ++coins; };

  // Spending does not test the balance: 20 - 25 leaves -5, which is saved at once. A caller that
  // must not go into debt has to compare first.
  InitScript::SpendGems(25);
  EXPECT_EQ(game->Gems, -5);
  EXPECT_EQ(coins, 1);
  EXPECT_EQ((*SavedGame(dirs_))["Gems"]->AsInt(), -5);

  InitScript::waitedPurchaseGems = 30;
  // Adds the pending 30 to -5 and then clears the pending count, so calling it again would add
  // nothing.
  InitScript::PurchaseSucceded();
  EXPECT_EQ(game->Gems, 25);
  EXPECT_EQ(InitScript::waitedPurchaseGems, 0);

  InitScript::SpendLife(5);
  EXPECT_EQ(game->Stamina.NowValue(), 0);
  // Unlike gems, lives stop at zero.
  InitScript::SpendLife(1);
  EXPECT_EQ(game->Stamina.NowValue(), 0);
  InitScript::AddLife(2);
  EXPECT_EQ(game->Stamina.NowValue(), 2);
  // Restoring adds a full set of 5 to what is there instead of filling up to 5, so 2 becomes 7,
  // above the maximum, and is saved that way.
  InitScript::RestoreLifes();
  EXPECT_EQ(game->Stamina.NowValue(), 7);
  EXPECT_EQ((*(*SavedGame(dirs_))["Stamina"])["Value"]->AsInt(), 7);
}

TEST_F(ProgressTest, TheWalletSaturatesAtTheEndsOfItsRange) {
  WriteFile(dirs_.save(), R"({"Game":{"IsNewPlayer":false,"Gems":2147483648}})");
  Session session(dirs_);
  ASSERT_TRUE(session.Boot());
  GameModule* game = Client::Ins->Game;
  EXPECT_EQ(game->Gems, 2147483647);
  InitScript::AddGems(10);
  EXPECT_EQ(game->Gems, 2147483647);
  // Spending a negative amount is adding, so it has to stop at the upper end as well.
  InitScript::SpendGems(-10);
  EXPECT_EQ(game->Gems, 2147483647);
  // The lowest int is written as a subtraction because 2147483648 by itself does not fit an int.
  game->Gems = -2147483647 - 1;
  InitScript::SpendGems(25);
  EXPECT_EQ(game->Gems, -2147483647 - 1);
  InitScript::AddGems(-1);
  EXPECT_EQ(game->Gems, -2147483647 - 1);
  // The lower end is no trap: -2147483648 + 100 gives -2147483548, and that is also what the file
  // holds.
  InitScript::AddGems(100);
  EXPECT_EQ(game->Gems, -2147483548);
  EXPECT_EQ((*SavedGame(dirs_))["Gems"]->AsInt(), -2147483548);
}

TEST_F(ProgressTest, TheFirstInitScriptPreparesSettingsAndVolumesOnce) {
  Session session(dirs_);
  session.platform().paths().SetResourcesDir(SourceDir() / "assets");
  std::vector<std::pair<float, float>> volumes;
  GameModule::Links().SetVolumes = [&](float music, float sound) { volumes.emplace_back(music, sound); };
  // Must be empty beforehand, or the checks below would not show that the script created the
  // settings.
  ASSERT_EQ(LevelEditorBase::THIS, nullptr);

  engine::GameObject* object = session.engine().CreateObject("InitScript");
  auto* script = object->AddComponent<InitScript>();
  EXPECT_EQ(InitScript::Instance, script);
  ASSERT_NE(LevelEditorBase::THIS, nullptr);
  EXPECT_EQ(LevelEditorBase::THIS, InitScript::OwnedSettings());
  EXPECT_FLOAT_EQ(script->TotalTimeForRestLifeMin, 15);
  engine::Preferences& prefs = session.platform().preferences();
  EXPECT_EQ(prefs.GetInt("Lauched"), 1);
  EXPECT_FLOAT_EQ(prefs.GetFloat("Music"), 1.0f);
  EXPECT_EQ(prefs.GetInt("Sound"), 1);
  // The first script passes the volumes on exactly once, with music first and sound second.
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_EQ(volumes[0], (std::pair<float, float>{1.0f, 1.0f}));

  prefs.SetFloat("Music", 0.25f);
  prefs.SetInt("Sound", 0);
  // With "Lauched" already 1, the second script must not put the defaults back. It passes on the
  // stored 0.25 and 0 instead.
  session.engine().CreateObject("Second")->AddComponent<InitScript>();
  EXPECT_EQ(prefs.GetInt("Lauched"), 1);
  EXPECT_EQ(volumes.back(), (std::pair<float, float>{0.25f, 0.0f}));
}

}  // namespace
}  // namespace GameClient
