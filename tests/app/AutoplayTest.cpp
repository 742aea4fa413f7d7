// The --autoplay program line: the bot's report is the one line the program prints.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/client/json/Json.h"
#include "tests/app/ProgramRun.h"

namespace {

using ZynPlugin::Data::Json::JObject;
using ZynPlugin::Data::Json::JObjectPtr;

using apptest::ProgramRun;
using apptest::RunProgram;

TEST(Autoplay, PrintsOneJsonReportLineAndExitsZero) {
  const std::filesystem::path data = std::filesystem::temp_directory_path() / "fizz_autoplay_test";
  // Progress left by an earlier run that was cut short must not reach this one.
  std::filesystem::remove_all(data);
  const ProgramRun run = RunProgram("--headless --autoplay --level 1 --seed 7 --data-dir " + data.string());
  // Removed before the first assertion, since a failing ASSERT returns at once.
  std::filesystem::remove_all(data);
  ASSERT_EQ(run.exitCode, 0);
  // Guards the next check too: on empty output size() - 1 wraps round to npos, which is also what
  // find returns.
  ASSERT_FALSE(run.out.empty());
  // The first newline must be the last character, so a second line or a missing newline fails.
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
  const JObjectPtr report = JObject::Parse(run.out);
  ASSERT_NE(report, nullptr) << run.out;
  EXPECT_EQ((*report)["level"]->AsInt(), 1);
  EXPECT_TRUE((*report)["won"]->AsBool());
  EXPECT_GE((*report)["stars"]->AsInt(), 1);
  EXPECT_GT((*report)["shots"]->AsInt(), 0);
}

TEST(Autoplay, NeedsALevel) { EXPECT_EQ(RunProgram("--headless --autoplay").exitCode, 2); }

}  // namespace
