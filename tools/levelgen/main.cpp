// levelgen [--seed S] [--playtest FILE] [--measure] --out DIR [--report]
// Writes the game's level files DIR/1 ... DIR/300. The same seed (and play-test file) writes the same
// bytes; the committed levels in assets/Levels were written with the default seed and
// tools/levelgen/playtest.txt. --measure gives every level 99 moves, for the bot's play-test.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "tools/levelgen/Generator.h"

namespace {

constexpr std::uint64_t kDefaultSeed = 20250611;
// Moves of every level written for a play-test: more than any level takes.
constexpr int kMeasureMoves = 99;

// Returns the exit code, so a failed parse in main can end with "return Usage()". Code 2 marks a
// bad command line, while failures during the run end with 1.
int Usage() {
  std::cerr << "usage: levelgen [--seed S] [--playtest FILE] [--measure] --out DIR [--report]\n"
               "  writes the level files DIR/1 ... DIR/"
            << levelgen::kLevelCount << " (default seed " << kDefaultSeed << ")\n";
  return 2;
}

}  // namespace

// Works in strict order: parse, generate, check, then write. Nothing touches the output directory
// until the whole set of levels has passed Problems.
int main(int argc, char** argv) {
  std::uint64_t seed = kDefaultSeed;
  std::filesystem::path out;
  bool report = false;
  bool measure = false;
  std::filesystem::path playtestPath;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An option that takes a value matches only when another argument follows. A trailing "--seed"
    // falls through to the last branch and prints the usage.
    if (arg == "--seed" && i + 1 < argc) {
      try {
        std::size_t used = 0;
        const std::string text = argv[++i];
        seed = std::stoull(text, &used);
        // stoull stops at the first character it can't use, so "12x" would pass as 12. Here used
        // is 2 and the size is 3, and the text is rejected.
        if (used != text.size()) return Usage();
      } catch (const std::exception&) {
        return Usage();
      }
    } else if (arg == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (arg == "--report") {
      report = true;
    } else if (arg == "--measure") {
      measure = true;
    } else if (arg == "--playtest" && i + 1 < argc) {
      playtestPath = argv[++i];
    } else {
      return Usage();
    }
  }
  if (out.empty()) return Usage();

  // Stays empty without --playtest, and MakeLevels then receives a null pointer.
  std::optional<levelgen::Playtest> playtest;
  if (!playtestPath.empty()) {
    std::ifstream in(playtestPath, std::ios::binary);
    if (!in) {
      std::cerr << "levelgen: cannot read " << playtestPath << "\n";
      return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    playtest = levelgen::ReadPlaytest(text, error);
    if (!playtest) {
      std::cerr << "levelgen: " << playtestPath << ": " << error << "\n";
      return 1;
    }
  }
  std::vector<levelgen::Level> levels = levelgen::MakeLevels(seed, playtest ? &*playtest : nullptr);
  if (measure) {
    // Runs before the check and the writing, so Problems, the files and the report see the 99
    // moves.
    for (levelgen::Level& level : levels) level.moves = kMeasureMoves;
  }
  // Collected over the whole set, so one run prints the problems of every level before it gives
  // up.
  bool ok = true;
  for (const levelgen::Level& level : levels) {
    for (const std::string& problem : levelgen::Problems(level)) {
      std::cerr << "level " << level.number << ": " << problem << "\n";
      ok = false;
    }
  }
  if (!ok) return 1;

  std::error_code ec;
  // The error_code overload reports failure without throwing; a directory that already exists is
  // no error.
  std::filesystem::create_directories(out, ec);
  if (ec) {
    std::cerr << "levelgen: cannot create " << out << ": " << ec.message() << "\n";
    return 1;
  }
  for (const levelgen::Level& level : levels) {
    const std::filesystem::path path = out / std::to_string(level.number);
    // Binary mode keeps line ends the same on every platform, which the promise of identical bytes
    // needs.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << levelgen::LevelText(level);
    // Flushing forces buffered text out, so a full disk shows up here. A file that failed to open
    // is caught here too, because the stream is already in a failed state.
    if (!file.flush()) {
      std::cerr << "levelgen: cannot write " << path << "\n";
      return 1;
    }
    if (report) {
      std::string mechanics;
      for (const std::string& m : levelgen::MechanicsIn(level.grid)) mechanics += (mechanics.empty() ? "" : ",") + m;
      std::printf("%3d  %-22s rows %2d  colours %d  pets %d  moves %2d  stars %5d/%5d/%5d  %s\n", level.number,
                  level.shape.c_str(), level.grid.Rows(), level.colourLimit, levelgen::CountPets(level.grid),
                  level.moves, level.stars[0], level.stars[1], level.stars[2], mechanics.c_str());
    }
  }
  return 0;
}
