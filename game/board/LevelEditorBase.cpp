/*
 * Loads the item table and the tuning values from two JSON files and hands out table rows by cell
 * code. Each reader turns JSON into typed values, checks them and commits only at the end:
 * settings go through a scratch object and AssignSettings, items through a local vector.
 * LoadFromResources wraps both readers in one more scratch object, so the pair of files is
 * accepted or refused together. Faults inside the text are logged by Refuse, and file read faults
 * by LoadFromResources itself. The public constructor registers the object as THIS, and scratch
 * objects use the private one.
 */
#include "game/board/LevelEditorBase.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <variant>

#include "engine/core/Log.h"
#include "game/board/ResourceFile.h"
#include "game/client/json/Json.h"

namespace json = ZynPlugin::Data::Json;

LevelEditorBase* LevelEditorBase::THIS = nullptr;

namespace {

// Upper size for either data file, 1,048,576 bytes; ReadResourceFile refuses a longer one before
// reading it.
constexpr std::size_t kMaxDataFileBytes = 1 << 20;

// Logs as it builds the result, so callers that pass on a refusal from ReadSettings or ReadItems
// must not log it again. The line is 0 because JSON faults are reported for the whole text.
LoadResult Refuse(std::string_view source, std::string reason) {
  LoadResult result = LoadResult::Fail(std::string(source), 0, std::move(reason));
  engine::Log::Error("[LevelEditorBase] " + result.Message());
  return result;
}

// A JSON number with no fractional part that fits an int.
std::optional<int> WholeNumber(const json::JTokenPtr& token) {
  // A quoted number such as "12" is refused here, while 12.0 is accepted as 12 and 12.5 fails the
  // floor test below.
  if (token->Type() != json::JType::Number) return std::nullopt;
  const double value = token->AsDouble();
  // The range has to be tested while the value is still a double, since casting one that does not
  // fit an int is undefined behaviour.
  if (!std::isfinite(value) || value != std::floor(value) || value < std::numeric_limits<int>::min() ||
      value > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

// A JSON string naming an enumerator, or the default when the key is absent.
template <class Enum>
std::optional<Enum> EnumField(const json::JObjectPtr& row, std::string_view key, Enum def,
                              std::optional<Enum> (*fromName)(std::string_view)) {
  // An absent key shows up as a token of type None. A value that is not a string gives nullopt
  // just like an unknown name, so ReadRow reports both with the same words.
  const json::JTokenPtr token = (*row)[key];
  if (token->Type() == json::JType::None) return def;
  if (token->Type() != json::JType::String) return std::nullopt;
  return fromName(token->AsString());
}

// Absent gives an empty string and a wrong type gives nullopt, so the caller can tell an omitted
// picture or tag from a faulty one.
std::optional<std::string> StringField(const json::JObjectPtr& row, std::string_view key) {
  const json::JTokenPtr token = (*row)[key];
  if (token->Type() == json::JType::None) return std::string();
  if (token->Type() != json::JType::String) return std::nullopt;
  return token->AsString();
}

// Only the type and the int range are checked here; negative values pass through and are judged by
// the callers.
std::optional<int> IntField(const json::JObjectPtr& row, std::string_view key, int def) {
  const json::JTokenPtr token = (*row)[key];
  if (token->Type() == json::JType::None) return def;
  return WholeNumber(token);
}

// One row, or the reason it is refused.
std::variant<ItemKind, std::string> ReadRow(const json::JTokenPtr& token, int index) {
  const json::JObjectPtr row = token->GetObject();
  if (!row) return std::string("is not an object");
  // The optional "index" guards against rows shifting, because a row's position is its cell code.
  // The third row has position 2, so "index": 3 there is refused, and so is an index that is not a
  // whole number.
  if (row->ContainsKey("index")) {
    const std::optional<int> declared = WholeNumber((*row)["index"]);
    if (declared != index) return std::string("declares a different \"index\"");
  }
  ItemKind kind;
  // All fields are read before any is judged, so the reported fault is the first in the order of
  // the checks below, not in the order of the JSON keys. Other keys in a row are ignored without a
  // warning.
  const auto sprite = StringField(row, "sprite");
  const auto color = EnumField(row, "color", ItemColor::NONE, &ItemColorFromName);
  const auto type = EnumField(row, "itemType", ItemTypes::Simple, &ItemTypesFromName);
  const auto power = EnumField(row, "powerUp", Powerups::NONE, &PowerupsFromName);
  const auto prefab = StringField(row, "prefab");
  const auto applying = EnumField(row, "applyingPrefab", ApplyingPrefabTypes::Replace, &ApplyingPrefabTypesFromName);
  const auto effect = StringField(row, "onDestroyEffect");
  const auto next = IntField(row, "appearBallAfterDestroyNum", 0);
  const auto score = IntField(row, "score", 10);
  const auto tag = StringField(row, "tag");
  // These reasons are sentence endings: ReadItems puts "row <n> " in front of them.
  if (!sprite) return std::string("\"sprite\" is not a string");
  if (!color) return std::string("unknown \"color\"");
  if (!type) return std::string("unknown \"itemType\"");
  if (!power) return std::string("unknown \"powerUp\"");
  if (!prefab) return std::string("\"prefab\" is not a string");
  if (!applying) return std::string("unknown \"applyingPrefab\"");
  if (!effect) return std::string("\"onDestroyEffect\" is not a string");
  if (!next) return std::string("\"appearBallAfterDestroyNum\" is not a whole number");
  if (!score || *score < 0) return std::string("\"score\" is not a whole number of at least 0");
  if (!tag) return std::string("\"tag\" is not a string");
  kind.sprite = *sprite;
  kind.color = *color;
  kind.itemType = *type;
  kind.powerUp = *power;
  kind.prefab = *prefab;
  kind.applyingPrefab = *applying;
  kind.onDestroyEffect = *effect;
  kind.appearBallAfterDestroyNum = *next;
  kind.score = *score;
  kind.tag = *tag;
  return kind;
}

// Checks that hold across rows; the reason of the first fault, or nullopt.
std::optional<std::string> CheckTable(const std::vector<ItemKind>& rows) {
  // This test comes first because front() on an empty vector is undefined.
  if (rows.empty()) return "the table has no rows";
  // Only the sprite and the colour decide whether row 0 counts as empty; its other fields are not
  // looked at.
  const ItemKind& empty = rows.front();
  if (!empty.sprite.empty() || empty.color != ItemColor::NONE) {
    return "row 0 must be the empty row (no sprite, no colour)";
  }
  const int count = static_cast<int>(rows.size());
  for (int i = 1; i < count; ++i) {
    const ItemKind& row = rows[static_cast<std::size_t>(i)];
    const std::string where = "row " + std::to_string(i) + ": ";
    if (row.sprite.empty()) return where + "has no \"sprite\"";
    // An Extra ball without a power would keep its pending-destroy marker forever and stall the board.
    if (row.itemType == ItemTypes::Extra && row.powerUp == Powerups::NONE) return where + "Extra row without a power";
    // 0 is accepted and means no replacement row, as the walk below stops at values under 1. In a
    // table of 10 rows the highest accepted value is 9.
    if (row.appearBallAfterDestroyNum < 0 || row.appearBallAfterDestroyNum >= count) {
      return where + "\"appearBallAfterDestroyNum\" " + std::to_string(row.appearBallAfterDestroyNum) +
             " is outside the table";
    }
    // A shell that opens into itself, directly or through other shells, could never be broken.
    int at = i;
    for (int steps = 0; steps <= count; ++steps) {
      const ItemKind& current = rows[static_cast<std::size_t>(at)];
      if (current.itemType != ItemTypes::Breakable || current.appearBallAfterDestroyNum < 1) break;
      at = current.appearBallAfterDestroyNum;
      if (steps == count) return where + "its replacement rows loop";
    }
  }
  // Each of the six ball colours needs a row of type Simple; a Breakable or Extra row of that
  // colour does not count.
  for (ItemColor color :
       {ItemColor::BLUE, ItemColor::GREEN, ItemColor::RED, ItemColor::VIOLET, ItemColor::YELLOW, ItemColor::ORANGE}) {
    bool found = false;
    for (const ItemKind& row : rows) found = found || (row.itemType == ItemTypes::Simple && row.color == color);
    if (!found) return "no Simple row of colour " + std::string(ToString(color));
  }
  return std::nullopt;
}

}  // namespace

// The table starts with the empty row so that GetItem(0) gives a row even before anything is
// loaded.
LevelEditorBase::LevelEditorBase() {
  items.push_back(std::make_shared<const ItemKind>());
  THIS = this;
}

// Leaves THIS alone. If a scratch object registered itself, its destructor would set THIS to null
// at the end of each load.
LevelEditorBase::LevelEditorBase(Unregistered) { items.push_back(std::make_shared<const ItemKind>()); }

// The comparison matters when a newer object has registered since: destroying the older one must
// not clear the newer one's pointer.
LevelEditorBase::~LevelEditorBase() {
  if (THIS == this) THIS = nullptr;
}

LoadResult LevelEditorBase::LoadFromResources(const std::filesystem::path& root) {
  std::string settingsText;
  std::string itemsText;
  // Both files are read before either is parsed, so a missing item file is reported even when the
  // settings text is malformed.
  for (auto [name, text] : {std::pair{kSettingsResource, &settingsText}, std::pair{kItemsResource, &itemsText}}) {
    LoadResult read = ReadResourceFile(root, name, kMaxDataFileBytes, *text);
    // ReadResourceFile does not log its failures, so this is the place where they reach the log.
    if (!read) {
      engine::Log::Error("[LevelEditorBase] " + read.Message());
      return read;
    }
  }
  // Parsed into a scratch object so that a fault in the second file leaves this one untouched.
  LevelEditorBase scratch(Unregistered{});
  // Start from the current values, because keys missing from the settings file must keep what this
  // object holds now.
  scratch.AssignSettings(*this);
  if (LoadResult r = scratch.ReadSettings(settingsText); !r) return r;
  if (LoadResult r = scratch.ReadItems(itemsText); !r) return r;
  // Both texts have been accepted by now, and neither step from here on can refuse, so settings
  // and items change together.
  AssignSettings(scratch);
  items = std::move(scratch.items);
  return LoadResult::Ok();
}

LoadResult LevelEditorBase::ReadSettings(std::string_view jsonText, std::string_view source) {
  json::JObjectPtr object;
  try {
    object = json::JObject::Parse(jsonText);
  } catch (const json::JsonException& e) {
    return Refuse(source, std::string("malformed JSON: ") + e.what());
  }
  if (!object) return Refuse(source, "is not a JSON object");

  // Values land in a scratch object and are committed only when every key was acceptable.
  LevelEditorBase staged(Unregistered{});
  // Seeding the staged copy gives missing keys their current value when everything is copied back
  // at the end.
  staged.AssignSettings(*this);
  const std::vector<std::pair<std::string_view, int*>> ints = {
      {"CapOfLife", &staged.CapOfLife},
      {"CostIfRefill", &staged.CostIfRefill},
      {"FirstGems", &staged.FirstGems},
      {"ExtraFailedMoves", &staged.ExtraFailedMoves},
      {"ExtraFailedSecs", &staged.ExtraFailedSecs},
      {"FailedCost", &staged.FailedCost},
  };
  const std::vector<std::pair<std::string_view, float*>> floats = {
      {"TotalTimeForRestLifeHours", &staged.TotalTimeForRestLifeHours},
      {"TotalTimeForRestLifeMin", &staged.TotalTimeForRestLifeMin},
      {"TotalTimeForRestLifeSec", &staged.TotalTimeForRestLifeSec},
  };
  const std::vector<std::pair<std::string_view, std::array<std::string, 4>*>> pictures = {
      {"powerupTextures", &staged.powerupTextures},
      {"powerupTexturesOn", &staged.powerupTexturesOn},
  };

  // Walks the keys present in the text and looks each one up in the tables above, so a new setting
  // of these types needs an entry there and a line in AssignSettings.
  for (const auto& [key, token] : *object) {
    bool known = false;
    for (const auto& [name, field] : ints) {
      if (key != name) continue;
      known = true;
      const std::optional<int> value = WholeNumber(token);
      // 0 passes this general check; CapOfLife has a stricter limit after the loop.
      if (!value || *value < 0) return Refuse(source, "\"" + key + "\" must be a whole number of at least 0");
      *field = *value;
    }
    for (const auto& [name, field] : floats) {
      if (key != name) continue;
      known = true;
      const std::optional<double> value = token->GetDouble();
      if (!value || !std::isfinite(*value) || *value < 0) {
        return Refuse(source, "\"" + key + "\" must be a number of at least 0");
      }
      *field = static_cast<float>(*value);
    }
    for (const auto& [name, field] : pictures) {
      if (key != name) continue;
      known = true;
      const json::JArrayPtr array = token->GetArray();
      // The count must be exactly 4, one picture for each power-up lamp. A bad name later in the
      // array may leave some staged entries written, but the staged object is then dropped.
      if (!array || array->Count() != 4) return Refuse(source, "\"" + key + "\" must be an array of 4 picture names");
      for (int i = 0; i < 4; ++i) {
        const std::optional<std::string> picture = (*array)[i]->GetString();
        if (!picture) return Refuse(source, "\"" + key + "\" must be an array of 4 picture names");
        (*field)[static_cast<std::size_t>(i)] = *picture;
      }
    }
    if (key == "showPopupScores") {
      known = true;
      const std::optional<bool> value = token->GetBool();
      if (!value) return Refuse(source, "\"showPopupScores\" must be true or false");
      staged.showPopupScores = *value;
    }
    // A misspelt key therefore does not stop the load: its setting keeps the earlier value and
    // only the warning tells.
    if (!known) engine::Log::Warning("[LevelEditorBase] " + std::string(source) + ": unknown key \"" + key + "\"");
  }
  // Checked on the staged result rather than on the key, so it also covers a value carried over
  // from this object.
  if (staged.CapOfLife < 1) return Refuse(source, "\"CapOfLife\" must be at least 1");
  AssignSettings(staged);
  return LoadResult::Ok();
}

LoadResult LevelEditorBase::ReadItems(std::string_view jsonText, std::string_view source) {
  json::JObjectPtr object;
  try {
    object = json::JObject::Parse(jsonText);
  } catch (const json::JsonException& e) {
    return Refuse(source, std::string("malformed JSON: ") + e.what());
  }
  if (!object) return Refuse(source, "is not a JSON object");
  const json::JArrayPtr array = (*object)["items"]->GetArray();
  if (!array) return Refuse(source, "has no \"items\" array");

  // The rows stay plain values until the checks are done, since CheckTable needs the full table: a
  // row may name a replacement that comes after it.
  std::vector<ItemKind> rows;
  rows.reserve(static_cast<std::size_t>(array->Count()));
  int index = 0;
  for (const json::JTokenPtr& token : *array) {
    // The result holds either the row or the reason it was refused, and the first refused row ends
    // the parse.
    auto row = ReadRow(token, index);
    if (auto* reason = std::get_if<std::string>(&row))
      return Refuse(source, "row " + std::to_string(index) + " " + *reason);
    rows.push_back(std::move(std::get<ItemKind>(row)));
    ++index;
  }
  if (auto fault = CheckTable(rows)) return Refuse(source, *fault);

  // Each row becomes a shared constant object. Code that still holds a row of the previous table
  // keeps that row alive after items is replaced.
  std::vector<ItemKindPtr> table;
  table.reserve(rows.size());
  for (ItemKind& row : rows) table.push_back(std::make_shared<const ItemKind>(std::move(row)));
  items = std::move(table);
  return LoadResult::Ok();
}

// Both loaders commit through this copy. A new tuning field that is not added here would be parsed
// and then lost when the staged object goes away.
void LevelEditorBase::AssignSettings(const LevelEditorBase& other) {
  CapOfLife = other.CapOfLife;
  TotalTimeForRestLifeHours = other.TotalTimeForRestLifeHours;
  TotalTimeForRestLifeMin = other.TotalTimeForRestLifeMin;
  TotalTimeForRestLifeSec = other.TotalTimeForRestLifeSec;
  CostIfRefill = other.CostIfRefill;
  FirstGems = other.FirstGems;
  ExtraFailedMoves = other.ExtraFailedMoves;
  ExtraFailedSecs = other.ExtraFailedSecs;
  FailedCost = other.FailedCost;
  showPopupScores = other.showPopupScores;
  powerupTextures = other.powerupTextures;
  powerupTexturesOn = other.powerupTexturesOn;
}

// The bounds are tested on the signed code, because the cast to size_t would turn -1 into a huge
// index.
ItemKindPtr LevelEditorBase::GetItem(int code) const {
  if (code < 0 || code >= static_cast<int>(items.size())) return nullptr;
  return items[static_cast<std::size_t>(code)];
}

// Positions in the result equal cell codes, so row 0 contributes its empty name too. The items are
// dereferenced without a test, which relies on the table holding no null.
std::vector<std::string> LevelEditorBase::GetItemsName() const {
  std::vector<std::string> names;
  names.reserve(items.size());
  for (const ItemKindPtr& item : items) names.push_back(item->sprite);
  return names;
}
