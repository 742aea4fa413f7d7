#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/app/ProgramRun.h"

namespace {

// Runs the real program headless, as a person or CI would.
int RunProgram(const std::string& args) {
  std::string cmd = std::string(FIZZBLAST_EXE) + " " + args + " >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Program, HeadlessScreenshotOfTheTitle) {
  auto out = std::filesystem::temp_directory_path() / "fizz_title_test.png";
  std::filesystem::remove(out);
  ASSERT_EQ(RunProgram("--headless --screenshot " + out.string() + " --after 0.5"), 0);
  ASSERT_TRUE(std::filesystem::exists(out));
  EXPECT_GT(std::filesystem::file_size(out), 5000u);
  std::filesystem::remove(out);
}

TEST(Program, ArtSheetDrawsTheGeneratedAtlases) {
  auto out = std::filesystem::temp_directory_path() / "fizz_sheet_test.png";
  std::filesystem::remove(out);
  ASSERT_EQ(RunProgram("--headless --scene ArtSheet --screenshot " + out.string() + " --after 0.1"), 0);
  // A page of about 150 sprites compresses far worse than an empty page.
  EXPECT_GT(std::filesystem::file_size(out), 200000u);
  std::filesystem::remove(out);
}

// --after 0 asks for the first frame: the picture is written and the run ends.
TEST(Program, AScreenshotAtOnceIsTheFirstFrame) {
  auto out = std::filesystem::temp_directory_path() / "fizz_first_frame_test.png";
  std::filesystem::remove(out);
  const apptest::ProgramRun run = apptest::RunProgram("--headless --screenshot " + out.string() + " --after 0");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(out));
  std::filesystem::remove(out);
}

TEST(Program, BadFlagOrSceneExitsWithUsage) {
  EXPECT_EQ(RunProgram("--bogus"), 2);
  EXPECT_EQ(RunProgram("--headless --scene Nope"), 2);
}

}  // namespace
