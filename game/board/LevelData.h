#pragma once
// The level store: the level being played, parsed from its level file "Levels/<number>" (format in
// assets/Levels/README.md). One level at a time lives in the process-wide store (Current()); each load
// overwrites it. The board builds its balls from map, the session reads the moves, stars and target.
//
// Loads are all or nothing: a file is parsed into a fresh copy of the store and swapped in only when
// every line was understood. A refused file (missing, empty, a bad number, a short keyword line, an
// unknown mode, a code outside the item table, a size or a row the store cannot hold) is logged as an
// error naming the file and the line, is returned as a failed LoadResult, and leaves the store exactly
// as it was. Numbers of the keyword lines outside their field's range (moves, star thresholds, colour
// limit, power-up values) are clamped into it as they are read, with a warning.
//
// Single-threaded: the store is only touched from the game's main thread.

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/board/LevelEnums.h"
#include "game/board/LoadResult.h"
#include "game/board/Target.h"

namespace engine {
class Random;
}

class LevelData {
 public:
  // The store always holds 70 rows of 11 cells; the board reads it that way.
  static constexpr int kColumns = 11;
  static constexpr int kRows = 70;
  static constexpr int kMapSize = kColumns * kRows;
  // Longest level file accepted; real ones are a few kilobytes.
  static constexpr std::size_t kMaxLevelBytes = 64 * 1024;
  // The ranges a level file's numbers are read into; one outside is clamped into its range as it is
  // read, with a warning naming the file and the line (assets/Levels/README.md lists them all).
  static constexpr int kMaxMoves = 999;
  // A threshold times 100 still fits an int: the star markers are placed in percent of three stars.
  static constexpr int kMaxStarScore = 9'999'999;
  static constexpr int kMaxColorLimit = 6;  // the six ball colours
  static constexpr int kMaxPowerupValue = 99;

  // Invoked with the declared (rows, columns) once a level has loaded.
  using Callback = std::function<void(int rows, int columns)>;

  // How the store reaches the session without including it (play builds on board). Unset members read
  // as: progress level 0, no session to tell, 0 stars.
  struct SessionLink {
    std::function<int()> progressLevel;        // the progress module's current level
    std::function<void(int)> setSessionLevel;  // stores the session controller's currentLevel
    std::function<int()> sessionStars;         // the session controller's stars so far
  };

  // The parsed level.
  std::array<int, kMapSize> map{};             // cell codes, map[col + maxCols * row]
  std::optional<TargetManager> targetManager;  // empty until a "MODE" line was read
  std::map<int, ItemColor> colorsDict;         // the level's colours under keys 0, 1, 2 ...
  int colors = 0;                              // "COLOR LIMIT"
  int star1 = 0;
  int star2 = 0;
  int star3 = 0;
  int maxCols = 0;                // "SIZE" columns
  int maxRows = 0;                // "SIZE" rows
  std::array<int, 4> powerups{};  // "POWERUPS"; kept, read by nothing

  // Same values in every field, the target's counts included.
  friend bool operator==(const LevelData& a, const LevelData& b);

  // The process-wide store.
  static LevelData& Current();

  // The directory level files are read from ("<root>/Levels/<number>"); the program sets it to its
  // resources directory. Initially empty (the working directory).
  static void SetResourceRoot(std::filesystem::path root);
  static const std::filesystem::path& ResourceRoot();
  // "Levels/" + the number in decimal; nullopt for numbers below 1, which are refused.
  static std::optional<std::string> ResourceName(int levelNumber);

  static void SetSessionLink(SessionLink link);
  // The link in place, so one member can be changed and the others kept.
  static const SessionLink& GetSessionLink();

  // The board's load: the session's currentLevel = the progress level (1 when that is 0), then
  // LoadDataFromLocal(it); on success callback(maxRows, maxCols). On failure the callback is not
  // invoked, so no board is built.
  static LoadResult LoadLevel(const Callback& callback, engine::Random& random);
  // Full parse of "Levels/<currentLevel>"; random draws the colours of a level without fixed colours.
  static LoadResult LoadDataFromLocal(int currentLevel, engine::Random& random);
  // Full parse of a level text. The map is cleared first; keyword lines the text lacks keep the store's
  // previous values. source names the text in messages.
  static LoadResult ProcessGameDataFromString(std::string_view mapText, engine::Random& random,
                                              std::string_view source = "level text");
  // Light parse of "Levels/<currentLevel>" (what the map screen needs before opening the game).
  static LoadResult LoadLevel(int currentLevel);
  // Light parse: clears colorsDict and makes a new target manager for each "MODE" line; reads nothing
  // else.
  static LoadResult ProcesDataFromString(std::string_view mapText, std::string_view source = "level text");
  // LoadLevel(levelNumber), then GetTarget(); nullopt when the file was refused or declares no mode.
  static std::optional<TargetType> GetTargetOnLevel(int levelNumber);
  // The colours of the pets on level levelNumber, in the order they first appear in its grid; the store
  // is left as it is. Empty when the file cannot be read or no item table is loaded.
  static std::vector<ItemColor> PetColorsOnLevel(int levelNumber);

  // A new target manager of that type (its counters start at 0).
  static void SetTarget(TargetType targetType);
  // The target manager's type; nullopt before any level declared one.
  static std::optional<TargetType> GetTarget();
  static bool IsTargetCubs();
  // The target's counts; 0 when the level has no target object.
  static int GetTargetCount();
  static int GetTotalTargetCount();
  // Raised by one for every freed pet; ignored without a target object.
  static void AddTargetCount(int inc);
  static void SetTotalTargetCount(int inc);
  // The target is met and the session has earned at least one star.
  static bool CheckTargetComplete();

  // Moves left; a negative value is stored as 0.
  static float LimitAmount();
  static void SetLimitAmount(float value);

 private:
  void StoreLimit(float value) { limitAmount_ = value < 0 ? 0 : value; }
  // The parses proper, run on a copy of the store; they stop at the first fault.
  LoadResult ParseFull(std::string_view text, engine::Random& random, std::string_view source);
  LoadResult ParseModes(std::string_view text, std::string_view source);

  float limitAmount_ = 40;
};
