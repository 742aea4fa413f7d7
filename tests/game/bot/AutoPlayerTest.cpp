// The autoplay player on the real game scene: it wins a small level through real shots, loses a level
// that cannot be won, reports what the session counted, and plays the same way for the same seed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/bot/AutoPlayer.h"
#include "game/client/json/Json.h"
#include "tests/game/board/GameBoardKit.h"

namespace {

using ZynPlugin::Data::Json::JObject;
using ZynPlugin::Data::Json::JObjectPtr;

std::filesystem::path BotFixtures() { return boardtest::SourceDir() / "tests" / "fixtures" / "levels" / "bot"; }

// A fresh engine (same seed every time), the play rules on, the fixture level opened and played.
struct Played {
  bot::Report report;
  int movesAtStart = 0;
  int sessionScore = 0;
  int sessionStars = 0;
};

// Frames of 0.04 s (two physics steps each) and a narrower fan keep the runs short.
Played PlayFixture(int level) {
  Played out;
  boardtest::GameBoard board(0.04f);
  mainscript::InstallPlayRules();
  EXPECT_TRUE(board.Open(level, BotFixtures()));
  out.movesAtStart = static_cast<int>(LevelData::LimitAmount());
  bot::PlayerDef def;
  def.frame = 0.04f;
  def.fanSize = 24;
  bot::AutoPlayer player(board.engine(), def);
  out.report = player.Play(level);
  out.sessionScore = mainscript::Score;
  out.sessionStars = mainscript::Instance ? mainscript::Instance->StarCount() : -1;
  mainscript::RemovePlayRules();
  return out;
}

// The first play of fixture 1, shared by the tests that read it.
const Played& FirstWin() {
  static const Played played = PlayFixture(1);
  return played;
}

TEST(AutoPlayer, WinsTheFixtureLevelAndReportsWhatTheSessionCounted) {
  const Played& p = FirstWin();
  const bot::Report& r = p.report;
  EXPECT_EQ(r.level, 1);
  EXPECT_TRUE(r.won);
  EXPECT_GE(r.stars, 1);
  EXPECT_EQ(r.stars, p.sessionStars);
  EXPECT_GT(r.shots, 0);
  // Every shot spent exactly one move; what was left when the win began is what the report says.
  EXPECT_EQ(r.shots, p.movesAtStart - r.movesLeft);
  EXPECT_EQ(r.score, p.sessionScore);
  EXPECT_GT(r.gameSeconds, 0);
  EXPECT_GT(r.wallSeconds, 0);
}

TEST(AutoPlayer, LosesALevelWithoutTheMovesToWinIt) {
  const Played p = PlayFixture(2);
  EXPECT_FALSE(p.report.won);
  EXPECT_EQ(p.report.shots, 2);
  EXPECT_EQ(p.report.movesLeft, 0);
  EXPECT_EQ(p.report.score, p.sessionScore);
}

TEST(AutoPlayer, TheSameSeedPlaysTheSameGame) {
  bot::Report a = FirstWin().report;
  bot::Report b = PlayFixture(1).report;
  a.wallSeconds = b.wallSeconds = 0;
  EXPECT_EQ(bot::ToJson(a), bot::ToJson(b));
}

TEST(AutoPlayerReport, IsOneLineOfJsonWithEveryFigure) {
  const std::vector<bot::Report> cases = {
      {.level = 12, .won = true, .stars = 2, .score = 4310, .movesLeft = 3, .shots = 22, .gameSeconds = 95.2, .wallSeconds = 0.41},
      {.level = 300, .won = false, .stars = 0, .score = 0, .movesLeft = 0, .shots = 34, .gameSeconds = 0.0005, .wallSeconds = 12},
  };
  for (const bot::Report& r : cases) {
    const std::string line = bot::ToJson(r);
    SCOPED_TRACE(line);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const JObjectPtr o = JObject::Parse(line);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Keys(), (std::vector<std::string>{"level", "won", "stars", "score", "movesLeft", "shots", "gameSeconds", "wallSeconds"}));
    EXPECT_EQ((*o)["level"]->AsInt(), r.level);
    EXPECT_EQ((*o)["won"]->AsBool(), r.won);
    EXPECT_EQ((*o)["stars"]->AsInt(), r.stars);
    EXPECT_EQ((*o)["score"]->AsInt(), r.score);
    EXPECT_EQ((*o)["movesLeft"]->AsInt(), r.movesLeft);
    EXPECT_EQ((*o)["shots"]->AsInt(), r.shots);
    EXPECT_NEAR((*o)["gameSeconds"]->AsDouble(), r.gameSeconds, 0.0006);
    EXPECT_NEAR((*o)["wallSeconds"]->AsDouble(), r.wallSeconds, 0.0006);
  }
}

}  // namespace
