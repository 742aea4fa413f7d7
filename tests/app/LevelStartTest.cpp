// A level that the loader refuses ends a --level or --autoplay run with exit code 2 and the loader's
// reason on stderr: no invented report on stdout, no empty board.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

// A resources folder that is the shipped one except for its levels: Levels/1 is broken, Levels/2 is
// missing and Levels/3 is the shipped level 3.
class BrokenLevels : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* shipped = std::getenv("FIZZ_RESOURCES");  // set by CTest
    ASSERT_NE(shipped, nullptr);
    std::string dir = (fs::temp_directory_path() / "fizz-levels-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    root_ = dir;
    for (const fs::directory_entry& entry : fs::directory_iterator(shipped)) {
      if (entry.path().filename() != "Levels") fs::create_symlink(entry.path(), root_ / entry.path().filename());
    }
    fs::create_directory(root_ / "Levels");
    std::ofstream(root_ / "Levels/1") << "MODE 2\nSIZE 11/x\nLIMIT 0/25\n";
    fs::create_symlink(fs::path(shipped) / "Levels/3", root_ / "Levels/3");
  }
  void TearDown() override { fs::remove_all(root_); }

  apptest::ProgramRun Run(const std::string& args) const {
    return apptest::RunProgram("--headless --seed 7 --data-dir " + (root_ / "data").string() + " " + args,
                               "FIZZ_RESOURCES=" + root_.string());
  }

  fs::path root_;
};

TEST_F(BrokenLevels, ARefusedLevelExitsTwoWithTheLoadersReason) {
  struct Case {
    const char* args;
    const char* said;
  };
  const Case cases[] = {
      {"--autoplay --level 1", "fizzblast: level 1 cannot be played: Levels/1 line 2: bad number \"x\" in SIZE"},
      {"--level 1", "fizzblast: level 1 cannot be played: Levels/1 line 2: bad number \"x\" in SIZE"},
      {"--level 1 --screenshot /dev/null", "fizzblast: level 1 cannot be played: Levels/1 line 2"},
      {"--autoplay --level 2", "fizzblast: level 2 cannot be played: Levels/2: missing"},
      {"--level 2", "fizzblast: level 2 cannot be played: Levels/2: missing"},
  };
  for (const Case& c : cases) {
    const apptest::ProgramRun run = Run(c.args);
    EXPECT_EQ(run.exitCode, 2) << c.args;
    EXPECT_EQ(run.out, "") << c.args;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << c.args << "\n" << run.err;
  }
}

// The same folder serves a sound level: what is refused above is the level file, nothing else.
TEST_F(BrokenLevels, ASoundLevelBesideThemPlays) {
  const apptest::ProgramRun autoplay = Run("--autoplay --level 3");
  EXPECT_EQ(autoplay.exitCode, 0) << autoplay.err;
  EXPECT_NE(autoplay.out.find("{\"level\":3,\"won\":true"), std::string::npos) << autoplay.out;
  const apptest::ProgramRun shown = Run("--level 3");
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(shown.err.find("cannot be played"), std::string::npos) << shown.err;
}

}  // namespace
