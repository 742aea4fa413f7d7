#pragma once
// Command-line flags of the fizzblast program.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  bool headless = false;
  std::string screenshot;  // write the last frame here and exit
  double after = 0;        // seconds of game time before the screenshot / exit
  std::string dataDir;
  std::uint64_t seed = 0;
  bool seedGiven = false;
  int width = 540;
  int height = 960;
  int level = 0;  // open this level directly (0: the title)
  std::string scene;     // open this scene instead of the title
  std::string templatePath;  // show one screen template alone
  bool autoplay = false;     // the bot plays --level and prints its report
  bool help = false;
};

// Parses argv; on a bad flag returns nullopt and sets error to a message for the user.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

const char* UsageText();

}  // namespace app
