#include <gtest/gtest.h>

#include "app/Options.h"

namespace app {
namespace {

TEST(Options, ParsesEveryFlag) {
  std::string error;
  auto o = ParseOptions({"--headless", "--screenshot", "out.png", "--after", "2.5", "--data-dir", "/tmp/d", "--seed",
                         "77", "--window", "720x1280", "--level", "12"},
                        error);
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

TEST(Options, ScreenshotWithoutAfterWaitsOneSecond) {
  std::string error;
  auto o = ParseOptions({"--screenshot", "a.png"}, error);
  ASSERT_TRUE(o);
  EXPECT_DOUBLE_EQ(o->after, 1);
}

TEST(Options, BadFlagsAreRefusedWithAReason) {
  struct Case {
    std::vector<std::string> args;
    const char* words;
  };
  const Case cases[] = {
      {{"--window", "wide"}, "WIDTHxHEIGHT"}, {{"--window", "10x10"}, "WIDTHxHEIGHT"},
      {{"--after", "-1"}, "seconds"},         {{"--after"}, "needs a value"},
      {{"--seed", "x1"}, "whole number"},     {{"--level", "301"}, "1..300"},
      {{"--level", "0"}, "1..300"},           {{"--fullscreen"}, "unknown flag"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseOptions(c.args, error));
    EXPECT_NE(error.find(c.words), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace app
