// levelgen --seed S --out DIR [--report]
// Writes the game's level files DIR/1 ... DIR/300. The same seed writes the same bytes; the committed
// levels in assets/Levels were written with the default seed.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "tools/levelgen/Generator.h"

namespace {

constexpr std::uint64_t kDefaultSeed = 20250611;

int Usage() {
  std::cerr << "usage: levelgen [--seed S] --out DIR [--report]\n"
               "  writes the level files DIR/1 ... DIR/"
            << levelgen::kLevelCount << " (default seed " << kDefaultSeed << ")\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = kDefaultSeed;
  std::filesystem::path out;
  bool report = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--seed" && i + 1 < argc) {
      try {
        std::size_t used = 0;
        const std::string text = argv[++i];
        seed = std::stoull(text, &used);
        if (used != text.size()) return Usage();
      } catch (const std::exception&) {
        return Usage();
      }
    } else if (arg == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (arg == "--report") {
      report = true;
    } else {
      return Usage();
    }
  }
  if (out.empty()) return Usage();

  const std::vector<levelgen::Level> levels = levelgen::MakeLevels(seed);
  bool ok = true;
  for (const levelgen::Level& level : levels) {
    for (const std::string& problem : levelgen::Problems(level)) {
      std::cerr << "level " << level.number << ": " << problem << "\n";
      ok = false;
    }
  }
  if (!ok) return 1;

  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) {
    std::cerr << "levelgen: cannot create " << out << ": " << ec.message() << "\n";
    return 1;
  }
  for (const levelgen::Level& level : levels) {
    const std::filesystem::path path = out / std::to_string(level.number);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << levelgen::LevelText(level);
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
