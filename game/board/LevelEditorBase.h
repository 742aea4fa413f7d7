#pragma once
// The level-editor settings object: the item table and the game's tuning values (lives, gem prices,
// the extra-balls offer). Shipped as data: data/LevelEditorBase.json and data/items.json under the
// resources root. One object is live at a time, reachable as THIS; it is meant to stay alive for the
// whole process (the owner keeps it across scene loads).

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game/board/ItemKind.h"
#include "game/board/LoadResult.h"

class LevelEditorBase {
 public:
  static constexpr std::string_view kSettingsResource = "data/LevelEditorBase.json";
  static constexpr std::string_view kItemsResource = "data/items.json";

  // The most recently created object that is still alive; nullptr when none.
  static LevelEditorBase* THIS;

  // The built-in defaults, an item table holding only the empty row 0; becomes THIS.
  LevelEditorBase();
  // Clears THIS when it is this object.
  ~LevelEditorBase();
  LevelEditorBase(const LevelEditorBase&) = delete;
  LevelEditorBase& operator=(const LevelEditorBase&) = delete;

  // Reads both shipped files from root. All or nothing: on any fault (logged) this object is unchanged.
  LoadResult LoadFromResources(const std::filesystem::path& root);
  // Parses settings JSON (an object keyed by the field names below; missing keys keep their value).
  // A wrong type or a negative value is refused, logged, and changes nothing; unknown keys are logged
  // as warnings. source names the text in messages.
  LoadResult ReadSettings(std::string_view jsonText, std::string_view source = kSettingsResource);
  // Parses the item table ({"items": [row, ...]}, see assets/data/README.md) and replaces items.
  // Refused, logged and left unchanged when a row is malformed, row 0 is not the empty row, a colour
  // BLUE ... ORANGE has no Simple row, an Extra row has no power, or a replacement index is out of
  // range or loops.
  LoadResult ReadItems(std::string_view jsonText, std::string_view source = kItemsResource);

  // The row of a cell code; nullptr outside 0 ... items.size() - 1.
  ItemKindPtr GetItem(int code) const;
  // The picture name of every row, in table order.
  std::vector<std::string> GetItemsName() const;

  std::vector<ItemKindPtr> items;  // never holds null; row 0 is the empty row

  int CapOfLife = 5;
  float TotalTimeForRestLifeHours = 0;
  float TotalTimeForRestLifeMin = 15;
  float TotalTimeForRestLifeSec = 60;
  int CostIfRefill = 12;
  int FirstGems = 20;
  int ExtraFailedMoves = 5;
  int ExtraFailedSecs = 30;
  // Gem price of the extra-balls offer. The shipped settings set it; the built-in value only keeps the
  // offer from ever being free when they are missing.
  int FailedCost = 9;
  bool showPopupScores = false;
  // Pictures of the four power-up lamps (FIRE, GROW, WATER, TRIPLE), unlit and lit.
  std::array<std::string, 4> powerupTextures{};
  std::array<std::string, 4> powerupTexturesOn{};

 private:
  // Scratch objects for staged loading; they never become THIS.
  struct Unregistered {};
  explicit LevelEditorBase(Unregistered);
  // Copies every tuning value (not the item table).
  void AssignSettings(const LevelEditorBase& other);
};
