/*
 * Feeds argument lists straight to ParseOptions and, in the last test, runs the built program to
 * see the same refusal from outside. A good list gives a result that tests true and holds the
 * values; a bad one gives a result that tests false, with the reason in the error string. The
 * expected usage lines come from FlagUsage, so the tests follow its wording instead of keeping a
 * copy.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"
#include "tests/app/ProgramRun.h"

namespace app {
namespace {

TEST(Options, ParsesEveryFlag) {
  std::string error;
  auto o = ParseOptions({"--headless", "--screenshot", "out.png", "--after", "2.5", "--data-dir", "/tmp/d", "--seed",
                         "77", "--window", "720x1280", "--level", "12"},
                        error);
  // Has to be fatal, because the lines below dereference the result.
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->screenshot, "out.png");
  EXPECT_DOUBLE_EQ(o->after, 2.5);
  EXPECT_EQ(o->dataDir, "/tmp/d");
  EXPECT_EQ(o->seed, 77u);
  EXPECT_EQ(o->width, 720);
  EXPECT_EQ(o->height, 1280);
  EXPECT_EQ(o->level, 12);
}

TEST(Options, TheServerFlagTakesAnHttpAddress) {
  std::string error;
  auto o = ParseOptions({"--server", "http://127.0.0.1:8760"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->server, "http://127.0.0.1:8760");
  o = ParseOptions({"--server", "https://gc.example.org/base"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->server, "https://gc.example.org/base");
  // An empty list is valid too, and the server address then stays an empty string.
  o = ParseOptions({}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->server, "");
}

TEST(Options, ScreenshotWithoutAfterWaitsOneSecond) {
  std::string error;
  auto o = ParseOptions({"--screenshot", "a.png"}, error);
  ASSERT_TRUE(o);
  EXPECT_DOUBLE_EQ(o->after, 1);
}

// The edges of every number's range are taken.
TEST(Options, NumbersAtTheEdgesOfTheirRanges) {
  std::string error;
  // The seed is 2^64 - 1, the largest value that 64 unsigned bits hold. The refusal table below
  // has the same number plus one.
  auto o =
      ParseOptions({"--after", "0", "--seed", "18446744073709551615", "--level", "300", "--window", "64x8192"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_DOUBLE_EQ(o->after, 0);
  EXPECT_EQ(o->seed, 18446744073709551615u);
  EXPECT_EQ(o->level, 300);
  EXPECT_EQ(o->width, 64);
  EXPECT_EQ(o->height, 8192);
  // The window sizes are those of the first call swapped, so width and height are each tried at
  // both 64 and 8192.
  o = ParseOptions({"--after", "86400", "--seed", "0", "--level", "1", "--window", "8192x64"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_DOUBLE_EQ(o->after, 86400);
  EXPECT_EQ(o->seed, 0u);
  EXPECT_EQ(o->level, 1);
  // Digits before the point may be left out, but a point alone is refused in the table below.
  o = ParseOptions({"--after", ".5"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_DOUBLE_EQ(o->after, 0.5);
}

// One refused command line, with the two things its error text must contain.
struct BadCase {
  std::vector<std::string> args;
  const char* flag;   // whose usage line follows the reason
  const char* words;  // in the reason
};

// Every refused value names the flag's range and is followed by that flag's usage line.
TEST(Options, BadFlagsAreRefusedWithAReasonAndTheFlagsUsageLine) {
  // Some rows guard a particular slip. 4294967297 is 2^32 + 1, which would wrap to the valid level
  // 1 if cut to 32 bits. 54Ox960 has a capital letter O where a zero belongs. 86400.5 is well
  // formed and fails on range alone, so its row looks for the range rather than for the word
  // seconds.
  const BadCase cases[] = {
      {{"--after", "0x10"}, "--after", "seconds"},
      {{"--after", ""}, "--after", "seconds"},
      {{"--after", "-1"}, "--after", "seconds"},
      {{"--after", "+1"}, "--after", "seconds"},
      {{"--after", " 1"}, "--after", "seconds"},
      {{"--after", "1e3"}, "--after", "seconds"},
      {{"--after", "1.2.3"}, "--after", "seconds"},
      {{"--after", "."}, "--after", "seconds"},
      {{"--after", "inf"}, "--after", "seconds"},
      {{"--after", "nan"}, "--after", "seconds"},
      {{"--after", "86400.5"}, "--after", "0..86400"},
      {{"--after"}, "--after", "needs a value"},
      {{"--seed", "-1"}, "--seed", "whole number"},
      {{"--seed", "18446744073709551616"}, "--seed", "0..18446744073709551615"},
      {{"--seed", "99999999999999999999999"}, "--seed", "whole number"},
      {{"--seed", ""}, "--seed", "whole number"},
      {{"--seed", "x1"}, "--seed", "whole number"},
      {{"--seed", "0x10"}, "--seed", "whole number"},
      {{"--seed", "+5"}, "--seed", "whole number"},
      {{"--seed", " 5"}, "--seed", "whole number"},
      {{"--seed", "5 "}, "--seed", "whole number"},
      {{"--level", "5x"}, "--level", "1..300"},
      {{"--level", "0"}, "--level", "1..300"},
      {{"--level", "301"}, "--level", "1..300"},
      {{"--level", "-1"}, "--level", "1..300"},
      {{"--level", "+5"}, "--level", "1..300"},
      {{"--level", " 5"}, "--level", "1..300"},
      {{"--level", ""}, "--level", "1..300"},
      {{"--level", "4294967297"}, "--level", "1..300"},
      {{"--window", "0x0"}, "--window", "WIDTHxHEIGHT"},
      {{"--window", "54Ox960"}, "--window", "WIDTHxHEIGHT"},
      {{"--window", "540x960x"}, "--window", "WIDTHxHEIGHT"},
      {{"--window", "+540x960"}, "--window", "WIDTHxHEIGHT"},
      {{"--window", "540x 960"}, "--window", "WIDTHxHEIGHT"},
      {{"--window", "540X960"}, "--window", "WIDTHxHEIGHT"},
      {{"--window", "63x960"}, "--window", "64..8192"},
      {{"--window", "540x8193"}, "--window", "64..8192"},
      {{"--window", "wide"}, "--window", "WIDTHxHEIGHT"},
      {{"--autoplay"}, "--autoplay", "needs --level N"},
      {{"--server", "ftp://127.0.0.1"}, "--server", "http:// or https://"},
      {{"--server", "127.0.0.1:8760"}, "--server", "http:// or https://"},
      {{"--server", "http://"}, "--server", "http:// or https://"},
      {{"--server", "http://a b"}, "--server", "http:// or https://"},
      {{"--server"}, "--server", "needs a value"},
  };
  for (const BadCase& c : cases) {
    // Labels a failure with the value in quotes, so that an empty value or a stray space is
    // visible: --seed "5 ". A flag given without a value is shown alone.
    const std::string shown = (c.args.size() > 1 ? c.args[0] + " \"" + c.args[1] + "\"" : c.args[0]);
    // A fresh string for each case, so that a reason left by the case before cannot satisfy the
    // searches.
    std::string error;
    EXPECT_FALSE(ParseOptions(c.args, error)) << shown;
    EXPECT_NE(error.find(c.words), std::string::npos) << shown << ": " << error;
    const std::string usage = FlagUsage(c.flag);
    // With an empty usage line the search below would look for a bare line break and prove almost
    // nothing.
    ASSERT_FALSE(usage.empty()) << c.flag;
    // The line break in front requires the usage line to start on a line of its own after the
    // reason.
    EXPECT_NE(error.find("\n" + usage), std::string::npos) << shown << ": " << error;
  }
}

TEST(Options, AnUnknownFlagIsShownTheWholeUsage) {
  std::string error;
  EXPECT_FALSE(ParseOptions({"--fullscreen"}, error));
  EXPECT_NE(error.find("unknown flag \"--fullscreen\""), std::string::npos) << error;
  EXPECT_NE(error.find("usage: fizzblast"), std::string::npos) << error;
  // The line of a flag that was not on the command line shows that the usage covers more than the
  // flag at fault.
  EXPECT_NE(error.find(FlagUsage("--window")), std::string::npos) << error;
}

// The program itself: a refused value is a non-zero exit with the reason and the usage line on stderr.
TEST(Options, TheProgramRefusesABadNumberWithTheUsageLine) {
  // The shell passes -1 as a separate argument, the same pair as in the table's first --seed row.
  const apptest::ProgramRun run = apptest::RunProgram("--headless --seed -1");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("fizzblast: --seed needs a whole number"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(FlagUsage("--seed")), std::string::npos) << run.err;
}

}  // namespace
}  // namespace app
