// The --autoplay program line: the bot's report is the one line the program prints.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "game/client/json/Json.h"

namespace {

using ZynPlugin::Data::Json::JObject;
using ZynPlugin::Data::Json::JObjectPtr;

struct ProgramRun {
  int exitCode = -1;
  std::string out;
};

// Runs the real program with args, keeping stdout only.
ProgramRun RunProgram(const std::string& args) {
  ProgramRun run;
  const std::string cmd = std::string(FIZZBLAST_EXE) + " " + args + " 2>/dev/null";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) run.out += buffer;
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(Autoplay, PrintsOneJsonReportLineAndExitsZero) {
  const std::filesystem::path data = std::filesystem::temp_directory_path() / "fizz_autoplay_test";
  std::filesystem::remove_all(data);
  const ProgramRun run = RunProgram("--headless --autoplay --level 1 --seed 7 --data-dir " + data.string());
  std::filesystem::remove_all(data);
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_FALSE(run.out.empty());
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
