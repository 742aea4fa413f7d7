/*
 * Turns the text of a level file into the current level, a single shared object that the static
 * accessors read and change. A load fetches the text, cuts it into numbered lines and parses them
 * into a copy of the current level; the copy takes over only when the parse succeeds, so a refused
 * file leaves the current level as it was. The full parse fills the grid, colours and limits and
 * needs a live item table, while the modes parse takes only the target and clears the colours. The
 * level, the resource root and the session link live in one static store without locking.
 */
#include "game/board/LevelData.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/board/LevelEditorBase.h"
#include "game/board/ResourceFile.h"

namespace {

struct StoreState {
  LevelData level;
  std::filesystem::path root;
  LevelData::SessionLink link;
};

StoreState& State() {
  // Built on first use, so a caller running during static initialisation still finds a constructed
  // store.
  static StoreState state;
  return state;
}

constexpr std::string_view kWhitespace = " \t\r\n\v\f";
// A level whose grid holds no fixed colour gets yellow, red and draws the rest from these.
constexpr std::array<ItemColor, 3> kDrawnColors = {ItemColor::BLUE, ItemColor::GREEN, ItemColor::VIOLET};
// Yellow and red plus the entries of kDrawnColors. Raising it without adding a drawable colour
// would let the draw in ParseFull loop forever.
constexpr int kMaxDrawnColorLimit = 5;
constexpr const char* kEmptyFile = "the level file is empty";

// Returns a view into the same characters, so the caller's buffer must outlive it; text of nothing
// but white space gives an empty view.
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(kWhitespace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kWhitespace);
  return text.substr(first, last - first + 1);
}

// A decimal integer, optionally signed, with white space around it. With saturate, one too large for
// an int reads as the int nearest to it (the caller clamps it into its field's range anyway).
std::optional<int> ParseNumber(std::string_view text, bool saturate = false) {
  text = Trim(text);
  // std::from_chars takes a minus sign but not a plus, so "+7" would be refused without this.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Tested before the error code because from_chars consumes all the digits even when the number
  // overflows: "12x" stops early and is refused here, while "99999999999" gets through to the
  // range test below.
  if (end != text.data() + text.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range && saturate) {
    return text.starts_with('-') ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
  }
  if (ec != std::errc()) return std::nullopt;
  return value;
}

// The pieces of text between separators; empty pieces are dropped.
std::vector<std::string_view> Split(std::string_view text, std::string_view separators) {
  // The pieces are views into text and stay valid only as long as it does. "3//5" cut at "/" gives
  // "3" and "5", so a missing value shows up as too few pieces.
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto end = text.find_first_of(separators, start);
    const auto piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!piece.empty()) pieces.push_back(piece);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return pieces;
}

// The value of a keyword line: every occurrence of the keyword word removed, then trimmed.
std::string KeywordValue(std::string_view line, std::string_view word) {
  std::string value(line);
  // The search resumes where the word was cut out. "SIZE 11/70" becomes " 11/70", and the trim
  // leaves "11/70".
  for (auto at = value.find(word); at != std::string::npos; at = value.find(word, at)) value.erase(at, word.size());
  return std::string(Trim(value));
}

// One line of the file with its 1-based number; a carriage return before the line feed is dropped.
struct Line {
  int number;
  std::string_view text;
};

std::vector<Line> CutLines(std::string_view text) {
  // A byte-order mark from an editor would otherwise hide the first keyword.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<Line> lines;
  int number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    // Empty lines are counted here although they are dropped below, so the numbers in messages
    // match those a text editor shows.
    ++number;
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // A line holding only spaces is not empty and is kept; ParseFull then counts it as a grid row
    // without codes.
    if (!line.empty()) lines.push_back({number, line});
    start = end + 1;
  }
  return lines;
}

enum class Keyword { Mode, Size, Limit, ColorLimit, Stars, Powerups };

struct KeywordRule {
  Keyword keyword;
  std::string_view prefix;  // tested in this order, the first match winning
  std::string_view word;    // deleted from the line to leave the value
  int values;               // numbers the value must hold ("/"-separated when more than one)
};

// No prefix is the start of another, so the order does not affect the match. The trailing space is
// part of the prefix: "MODE" directly followed by a digit is not a keyword line.
constexpr std::array<KeywordRule, 6> kKeywords = {{
    {Keyword::Mode, "MODE ", "MODE", 1},
    {Keyword::Size, "SIZE ", "SIZE", 2},
    {Keyword::Limit, "LIMIT ", "LIMIT", 2},
    {Keyword::ColorLimit, "COLOR LIMIT ", "COLOR LIMIT", 1},
    {Keyword::Stars, "STARS ", "STARS", 3},
    {Keyword::Powerups, "POWERUPS ", "POWERUPS", 4},
}};

// The match is case-sensitive and starts at the first character. ParseFull and PetColorsOnLevel
// treat a line that gives nullptr as a grid row, so a misspelt or indented keyword ends up there.
const KeywordRule* Classify(std::string_view line) {
  for (const KeywordRule& rule : kKeywords) {
    if (line.starts_with(rule.prefix)) return &rule;
  }
  return nullptr;
}

// Reads the numbers of a keyword line into values (and their text into texts), or gives the reason
// it cannot.
std::optional<std::string> ReadKeywordValues(std::string_view line, const KeywordRule& rule, std::vector<int>& values,
                                             std::vector<std::string>* texts = nullptr) {
  // Owns the characters that pieces points into, so it has to live until the loop is done; texts
  // receives copies for the same reason.
  const std::string value = KeywordValue(line, rule.word);
  std::vector<std::string_view> pieces;
  // A single value is not split, so "MODE 1/2" fails as a bad number instead of being read as 1.
  if (rule.values == 1) {
    pieces.push_back(value);
  } else {
    pieces = Split(value, "/");
  }
  if (static_cast<int>(pieces.size()) < rule.values) {
    return std::string(rule.word) + " needs " + std::to_string(rule.values) + " values separated by \"/\", found " +
           std::to_string(pieces.size());
  }
  values.clear();
  if (texts) texts->clear();
  // Pieces beyond those the keyword takes are ignored.
  for (int i = 0; i < rule.values; ++i) {
    const std::string_view piece = pieces[static_cast<std::size_t>(i)];
    // Saturating keeps a huge number from being refused as malformed; the caller's range check
    // then clamps or rejects it.
    const std::optional<int> number = ParseNumber(piece, true);
    if (!number) return "bad number \"" + std::string(Trim(piece)) + "\" in " + std::string(rule.word);
    values.push_back(*number);
    if (texts) texts->emplace_back(Trim(piece));
  }
  return std::nullopt;
}

// The value clamped into lo ... hi; a value outside is logged as a warning naming the file and line.
int ReadInto(int value, std::string_view text, int lo, int hi, std::string_view what, std::string_view source,
             int line) {
  // With a range starting at 0, a value of -5 is read as 0. The warning quotes the text from the
  // file, since value may already have been saturated and differ from what was written.
  if (value >= lo && value <= hi) return value;
  const int read = std::clamp(value, lo, hi);
  engine::Log::Warning("[LevelData] " + std::string(source) + " line " + std::to_string(line) + ": " +
                       std::string(what) + " " + std::string(text) + " is outside " + std::to_string(lo) + " ... " +
                       std::to_string(hi) + ", read as " + std::to_string(read));
  return read;
}

LoadResult Refuse(std::string_view source, int line, std::string reason) {
  LoadResult result = LoadResult::Fail(std::string(source), line, std::move(reason));
  engine::Log::Error("[LevelData] " + result.Message());
  return result;
}

// Searches the values, because the keys are only running indices in order of insertion.
bool HasColor(const std::map<int, ItemColor>& colors, ItemColor color) {
  for (const auto& [key, value] : colors) {
    if (value == color) return true;
  }
  return false;
}

// Two absent targets are equal. The target pointers are compared only for being set or not, so
// managers that point at different objects can still match.
bool SameTarget(const std::optional<TargetManager>& a, const std::optional<TargetManager>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return a->targetType == b->targetType && (a->target != nullptr) == (b->target != nullptr) &&
         a->GetTargetCount() == b->GetTargetCount() && a->GetTotalTargetCount() == b->GetTotalTargetCount();
}

}  // namespace

// Drawn colours take part through colorsDict, so two loads of the same text can compare unequal
// when the level has no fixed colours.
bool operator==(const LevelData& a, const LevelData& b) {
  return a.map == b.map && SameTarget(a.targetManager, b.targetManager) && a.colorsDict == b.colorsDict &&
         a.colors == b.colors && a.star1 == b.star1 && a.star2 == b.star2 && a.star3 == b.star3 &&
         a.maxCols == b.maxCols && a.maxRows == b.maxRows && a.powerups == b.powerups &&
         a.limitAmount_ == b.limitAmount_;
}

// The reference stays valid across loads, but a successful load assigns over the object, so values
// read through it earlier may be out of date.
LevelData& LevelData::Current() { return State().level; }

void LevelData::SetResourceRoot(std::filesystem::path root) { State().root = std::move(root); }

const std::filesystem::path& LevelData::ResourceRoot() { return State().root; }

// Level 12 gives "Levels/12"; numbers below 1 have no name, which ReadLevelFile turns into a
// refusal.
std::optional<std::string> LevelData::ResourceName(int levelNumber) {
  if (levelNumber < 1) return std::nullopt;
  return "Levels/" + std::to_string(levelNumber);
}

void LevelData::SetSessionLink(SessionLink link) { State().link = std::move(link); }

const LevelData::SessionLink& LevelData::GetSessionLink() { return State().link; }

LoadResult LevelData::LoadLevel(const Callback& callback, engine::Random& random) {
  const SessionLink& link = State().link;
  // A missing callback and a progress of 0 both lead to level 1. The session is told the level
  // before the file is read, so it keeps that number even when the load fails.
  int level = link.progressLevel ? link.progressLevel() : 0;
  if (level == 0) level = 1;
  if (link.setSessionLevel) link.setSessionLevel(level);
  LoadResult result = LoadDataFromLocal(level, random);
  // Runs after the new level has become current, so the callback can read it; the arguments are
  // rows first, then columns.
  if (result && callback) callback(Current().maxRows, Current().maxCols);
  return result;
}

namespace {

// The text of a level file, or the refusal (already logged).
LoadResult ReadLevelFile(int levelNumber, std::string& text, std::string& source) {
  const std::optional<std::string> name = LevelData::ResourceName(levelNumber);
  if (!name) return Refuse("Levels/" + std::to_string(levelNumber), 0, "no such level number");
  source = *name;
  LoadResult read = ReadResourceFile(LevelData::ResourceRoot(), *name, LevelData::kMaxLevelBytes, text);
  // Refuse has already logged a bad level number above, so only failures of the file read are
  // logged here.
  if (!read) engine::Log::Error("[LevelData] " + read.Message());
  return read;
}

}  // namespace

LoadResult LevelData::LoadDataFromLocal(int currentLevel, engine::Random& random) {
  std::string text;
  std::string source;
  if (LoadResult read = ReadLevelFile(currentLevel, text, source); !read) return read;
  return ProcessGameDataFromString(text, random, source);
}

LoadResult LevelData::ProcessGameDataFromString(std::string_view mapText, engine::Random& random,
                                                std::string_view source) {
  // Starting from the current level means that settings whose keyword is absent from the text,
  // such as STARS or LIMIT, carry over from the level before.
  LevelData next = Current();
  LoadResult result = next.ParseFull(mapText, random, source);
  if (result) Current() = std::move(next);
  return result;
}

LoadResult LevelData::LoadLevel(int currentLevel) {
  std::string text;
  std::string source;
  if (LoadResult read = ReadLevelFile(currentLevel, text, source); !read) return read;
  return ProcesDataFromString(text, source);
}

LoadResult LevelData::ProcesDataFromString(std::string_view mapText, std::string_view source) {
  // The copy keeps the grid and limits of the current level; ParseModes changes only its target
  // and its colours.
  LevelData next = Current();
  LoadResult result = next.ParseModes(mapText, source);
  if (result) Current() = std::move(next);
  return result;
}

std::optional<TargetType> LevelData::GetTargetOnLevel(int levelNumber) {
  // This is more than a query: on success it replaces the current level's target and empties its
  // colour list.
  if (!LoadLevel(levelNumber)) return std::nullopt;
  return GetTarget();
}

// Unlike GetTargetOnLevel, this leaves the current level alone. Words that are not numbers and
// codes without a row are skipped rather than refused, and each colour is listed once, in order of
// first appearance.
std::vector<ItemColor> LevelData::PetColorsOnLevel(int levelNumber) {
  std::vector<ItemColor> colours;
  const LevelEditorBase* editor = LevelEditorBase::THIS;
  std::string text;
  std::string source;
  // The table is tested first, so without one no file is read and nothing is logged.
  if (!editor || !ReadLevelFile(levelNumber, text, source)) return colours;
  for (const Line& line : CutLines(text)) {
    if (Classify(line.text)) continue;
    for (std::string_view piece : Split(line.text, " \t")) {
      const std::optional<int> code = ParseNumber(piece);
      ItemKindPtr kind = code ? editor->GetItem(*code) : nullptr;
      if (!kind || kind->itemType != ItemTypes::Cub) continue;
      if (std::find(colours.begin(), colours.end(), kind->color) == colours.end()) colours.push_back(kind->color);
    }
  }
  return colours;
}

LoadResult LevelData::ParseModes(std::string_view text, std::string_view source) {
  const std::vector<Line> lines = CutLines(text);
  if (lines.empty()) return Refuse(source, 0, kEmptyFile);
  colorsDict.clear();
  std::vector<int> values;
  for (const Line& line : lines) {
    const KeywordRule* rule = Classify(line.text);
    // Other lines are passed over unchecked, so a text with a broken grid can succeed here and
    // still be refused by ParseFull. With several MODE lines the last one counts.
    if (rule == nullptr || rule->keyword != Keyword::Mode) continue;
    if (auto fault = ReadKeywordValues(line.text, *rule, values)) return Refuse(source, line.number, *fault);
    const std::optional<TargetType> type = TargetTypeFromValue(values[0]);
    if (!type) return Refuse(source, line.number, "unknown MODE " + std::to_string(values[0]));
    targetManager.emplace(*type);
  }
  return LoadResult::Ok();
}

LoadResult LevelData::ParseFull(std::string_view text, engine::Random& random, std::string_view source) {
  const LevelEditorBase* editor = LevelEditorBase::THIS;
  if (editor == nullptr) return Refuse(source, 0, "no item table is loaded");
  const int itemCount = static_cast<int>(editor->items.size());
  const std::vector<Line> lines = CutLines(text);
  // Nothing to build a board from; reading it would keep the previous level's numbers on an empty map.
  if (lines.empty()) return Refuse(source, 0, kEmptyFile);

  // Cells that the text does not reach, in short rows or missing last rows, stay 0 and so are
  // empty.
  map.fill(0);
  colorsDict.clear();
  int nextKey = 0;
  int pets = 0;
  int row = 0;
  bool sizeRead = false;
  int colorLimitLine = 0;
  std::vector<int> values;
  std::vector<std::string> texts;

  for (const Line& line : lines) {
    if (const KeywordRule* rule = Classify(line.text)) {
      if (auto fault = ReadKeywordValues(line.text, *rule, values, &texts)) {
        return Refuse(source, line.number, *fault);
      }
      // Reads values and texts by reference, so it is meaningful only after ReadKeywordValues has
      // filled both for this line.
      auto in = [&](std::size_t i, int lo, int hi, std::string_view what) {
        return ReadInto(values[i], texts[i], lo, hi, what, source, line.number);
      };
      switch (rule->keyword) {
        case Keyword::Mode: {
          const std::optional<TargetType> type = TargetTypeFromValue(values[0]);
          if (!type) return Refuse(source, line.number, "unknown MODE " + std::to_string(values[0]));
          targetManager.emplace(*type);
          break;
        }
        case Keyword::Size:
          // The store holds 70 rows of 11; a larger grid would not fit it.
          if (values[0] < 1 || values[0] > kColumns || values[1] < 1 || values[1] > kRows) {
            return Refuse(source, line.number,
                          "SIZE " + std::to_string(values[0]) + "/" + std::to_string(values[1]) + " is outside 1 ... " +
                              std::to_string(kColumns) + " columns, 1 ... " + std::to_string(kRows) + " rows");
          }
          // Cells are indexed by maxCols, so changing the width now would leave the rows already
          // stored in the wrong places.
          if (row > 0) return Refuse(source, line.number, "SIZE comes after the first grid row");
          maxCols = values[0];
          maxRows = values[1];
          sizeRead = true;
          break;
        case Keyword::Limit:
          // The limit kind (always moves) is ignored.
          StoreLimit(static_cast<float>(in(1, 0, kMaxMoves, "LIMIT moves")));
          break;
        case Keyword::ColorLimit:
          colors = in(0, 0, kMaxColorLimit, "COLOR LIMIT");
          colorLimitLine = line.number;
          break;
        case Keyword::Stars:
          star1 = in(0, 0, kMaxStarScore, "STARS one star");
          star2 = in(1, 0, kMaxStarScore, "STARS two stars");
          star3 = in(2, 0, kMaxStarScore, "STARS three stars");
          break;
        case Keyword::Powerups:
          // The keyword guarantees four values, so powerups must not hold more entries than that.
          for (std::size_t i = 0; i < powerups.size(); ++i) powerups[i] = in(i, 0, kMaxPowerupValue, "POWERUPS");
          break;
      }
      continue;
    }

    // A grid row.
    if (!sizeRead) return Refuse(source, line.number, "grid row before the SIZE line");
    if (row >= maxRows) {
      return Refuse(source, line.number, "more grid rows than the " + std::to_string(maxRows) + " SIZE declares");
    }
    const std::vector<std::string_view> pieces = Split(line.text, " \t");
    // Only too many codes are refused; a shorter row leaves its remaining columns empty.
    if (static_cast<int>(pieces.size()) > maxCols) {
      return Refuse(source, line.number,
                    "row holds " + std::to_string(pieces.size()) + " codes, SIZE declares " + std::to_string(maxCols) +
                        " columns");
    }
    for (std::size_t c = 0; c < pieces.size(); ++c) {
      const std::optional<int> code = ParseNumber(pieces[c]);
      if (!code)
        return Refuse(source, line.number, "bad number \"" + std::string(Trim(pieces[c])) + "\" in a grid row");
      // Keeps the index into the item table below in range. Code 0, the empty cell, is accepted.
      if (*code < 0 || *code >= itemCount) {
        return Refuse(source, line.number,
                      "code " + std::to_string(*code) + " is not in the item table (0 ... " +
                          std::to_string(itemCount - 1) + ")");
      }
      const ItemKind& item = *editor->items[static_cast<std::size_t>(*code)];
      // The level's colours are those of its plain balls and pets, in order of first appearance.
      if (*code > 0 && (item.itemType == ItemTypes::Simple || item.itemType == ItemTypes::Cub) &&
          IsBallColor(item.color) && !HasColor(colorsDict, item.color)) {
        // Keys run from 0 without gaps: if the first ball is red and the next new colour is blue,
        // red gets 0 and blue gets 1.
        colorsDict[nextKey++] = item.color;
      }
      // Counts every pet, not every pet colour, as this becomes the number to rescue.
      if (*code > 0 && item.itemType == ItemTypes::Cub) ++pets;
      // Rows are packed by the declared width, not by kColumns: with 9 columns, column 3 of row 2
      // goes to index 21. Readers of the map must use maxCols as well.
      map[static_cast<std::size_t>(static_cast<int>(c) + maxCols * row)] = *code;
    }
    ++row;
  }

  if (colorsDict.empty()) {
    // Only five colours can be drawn (yellow, red and three more); a higher limit could never be met.
    if (colors > kMaxDrawnColorLimit) {
      return Refuse(source, colorLimitLine,
                    "COLOR LIMIT " + std::to_string(colors) + " is above " + std::to_string(kMaxDrawnColorLimit) +
                        " in a level without fixed colours");
    }
    colorsDict[0] = ItemColor::YELLOW;
    colorsDict[1] = ItemColor::RED;
    // A limit of 4 adds two colours, at keys 2 and 3; a limit of 2 or less adds none, leaving
    // yellow and red.
    for (int i = 0; i < colors - 2; ++i) {
      // Yellow is already in the list, so the loop draws at least once and repeats until it hits
      // an unused colour. The index relies on Range excluding its upper bound.
      ItemColor color = ItemColor::YELLOW;
      while (HasColor(colorsDict, color)) {
        color = kDrawnColors[static_cast<std::size_t>(random.Range(0, static_cast<int>(kDrawnColors.size())))];
      }
      colorsDict[i + 2] = color;
    }
  }

  // Done after the last line because the pet count is complete only then; this also lets MODE
  // stand anywhere in the file.
  if (targetManager) {
    switch (targetManager->targetType) {
      case TargetType::Top:
        targetManager->SetTotalTargetCount(6);
        break;
      case TargetType::Round:
        targetManager->SetTotalTargetCount(1);
        break;
      case TargetType::RescuePets:
        targetManager->SetTotalTargetCount(pets);
        break;
    }
  }
  return LoadResult::Ok();
}

// Constructs a new manager in place of the old one, so counts held by the previous target are
// dropped.
void LevelData::SetTarget(TargetType targetType) { Current().targetManager.emplace(targetType); }

std::optional<TargetType> LevelData::GetTarget() {
  const auto& manager = Current().targetManager;
  if (!manager) return std::nullopt;
  return manager->GetTarget();
}

// An absent target compares unequal to a type, so this is false when none is set.
bool LevelData::IsTargetCubs() { return GetTarget() == TargetType::RescuePets; }

int LevelData::GetTargetCount() {
  const auto& manager = Current().targetManager;
  return manager ? manager->GetTargetCount() : 0;
}

int LevelData::GetTotalTargetCount() {
  const auto& manager = Current().targetManager;
  // A result of 0 can mean that there is no target or that its total is 0, as in a rescue level
  // without pets.
  return manager ? manager->GetTotalTargetCount() : 0;
}

void LevelData::AddTargetCount(int inc) {
  // Without a target the call does nothing.
  if (auto& manager = Current().targetManager) manager->AddTargetCount(inc);
}

void LevelData::SetTotalTargetCount(int inc) {
  if (auto& manager = Current().targetManager) manager->SetTotalTargetCount(inc);
}

bool LevelData::CheckTargetComplete() {
  const auto& manager = Current().targetManager;
  // Reaching the target is not enough: the session must also report at least one star. With no
  // sessionStars callback linked, the level does not count as complete.
  if (!manager || !manager->CheckTargetComplete()) return false;
  const SessionLink& link = State().link;
  return link.sessionStars && link.sessionStars() > 0;
}

float LevelData::LimitAmount() { return Current().limitAmount_; }

// Uses the same StoreLimit as the LIMIT line, but without the clamp to kMaxMoves that the parser
// applies first.
void LevelData::SetLimitAmount(float value) { Current().StoreLimit(value); }
