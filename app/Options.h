#pragma once
// Command-line flags of the fizzblast program.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct Options {
  bool headless = false;
  std::string screenshot;  // write the last frame here and exit
  double after = 0;        // seconds of game time before the screenshot / exit (0: the first frame)
  std::string dataDir;
  std::uint64_t seed = 0;
  bool seedGiven = false;
  int width = 540;
  int height = 960;
  int level = 0;             // open this level directly (0: the title)
  std::string scene;         // open this scene instead of the title
  std::string templatePath;  // show one screen template alone
  bool autoplay = false;     // the bot plays --level and prints its report
  std::string server;        // the game centre's base URL; empty: the build setting
  bool help = false;
};

// Parses argv. Numbers are taken strictly: plain decimal digits (and one decimal point for --after),
// no sign, blanks, base prefix or trailing text, inside the flag's range. On a bad flag returns
// nullopt and sets error to what the user should read: the reason, then the flag's line of the usage
// text (the whole usage text for an unknown flag).
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

// The --help text.
const char* UsageText();
// The usage line of one flag ("  --seed N  ..."), without a line break; empty for an unknown flag.
std::string FlagUsage(std::string_view flag);

}  // namespace app
