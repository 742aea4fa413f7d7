/*
 * Keeps typed values by key in memory, reads them from a text file on construction and writes the
 * whole set back on Save. Changes made by the setters and deletions reach the disk only through
 * Save. The file is a header line, one line per entry and an end line with the entry count, so
 * Load can notice lost or cut data. Load keeps the entries it can read and reports the rest. Save
 * and Load must agree on the format, so a change to one needs the matching change in the other.
 */
#include "engine/platform/Preferences.h"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"

namespace engine {
namespace {

constexpr std::string_view kHeader = "fizzblast-preferences 1";
constexpr std::string_view kEnd = "end ";
constexpr std::uintmax_t kMaxFileSize = 16u * 1024u * 1024u;

// Line breaks must be escaped because Load splits the file at '\n' before it looks at quotes.
// Other control bytes become \x and two digits, so byte 1 is written as \x01. Bytes from 0x80 up
// pass unchanged, which keeps UTF-8 text readable.
void AppendQuoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          out += "\\x";
          out.push_back(kHex[byte >> 4]);
          out.push_back(kHex[byte & 0x0f]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads one entry line; every step fails closed so that damage never turns into a wrong value.
class LineReader {
 public:
  // Holds a view, so the text behind the line must outlive the reader.
  explicit LineReader(std::string_view line) : rest_(line) {}

  bool Take(char c) {
    if (rest_.empty() || rest_.front() != c) return false;
    rest_.remove_prefix(1);
    return true;
  }

  // Returns the unescaped text and leaves rest_ just after the closing quote. After a failure part
  // of the line is already consumed, so the caller must give up on that line.
  std::optional<std::string> Quoted() {
    if (!Take('"')) return std::nullopt;
    std::string text;
    while (!rest_.empty()) {
      const char c = rest_.front();
      rest_.remove_prefix(1);
      const auto byte = static_cast<unsigned char>(c);
      if (c == '"') return text;
      if (byte < 0x20 || byte == 0x7f) return std::nullopt;  // the writer always escapes these
      if (c != '\\') {
        text.push_back(c);
        continue;
      }
      if (rest_.empty()) return std::nullopt;
      const char e = rest_.front();
      rest_.remove_prefix(1);
      switch (e) {
        case '\\': text.push_back('\\'); break;
        case '"': text.push_back('"'); break;
        case 'n': text.push_back('\n'); break;
        case 'r': text.push_back('\r'); break;
        case 't': text.push_back('\t'); break;
        case 'x': {
          if (rest_.size() < 2) return std::nullopt;
          const int high = HexValue(rest_[0]);
          const int low = HexValue(rest_[1]);
          if (high < 0 || low < 0) return std::nullopt;
          // For \x1f this is 1 * 16 + 15 = 31.
          text.push_back(static_cast<char>(high * 16 + low));
          rest_.remove_prefix(2);
          break;
        }
        default: return std::nullopt;
      }
    }
    return std::nullopt;
  }

  // The rest of the line as a number of type T, all of it.
  template <typename T>
  std::optional<T> Number() {
    T value{};
    const char* first = rest_.data();
    const char* last = rest_.data() + rest_.size();
    const std::from_chars_result result = std::from_chars(first, last, value);
    // Requiring the parse to stop at the end refuses "12x", and the error code catches values too
    // large for T.
    if (rest_.empty() || result.ec != std::errc() || result.ptr != last) return std::nullopt;
    rest_ = {};
    return value;
  }

  bool AtEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

template <typename T>
std::string NumberText(T value) {
  char buffer[64];
  // to_chars ignores the locale and writes the shortest text that from_chars reads back to the
  // same value, so a float survives saving unchanged.
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

// Load reads file_, which the initialiser has set by the time the body runs.
Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) { Load(); }

int Preferences::GetInt(std::string_view key, int defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  // There is no conversion between types: a key last set by SetFloat gives the default here, even
  // if it holds 1.0. The other getters follow the same rule.
  const int* value = std::get_if<int>(&it->second);
  return value ? *value : defaultValue;
}

float Preferences::GetFloat(std::string_view key, float defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const float* value = std::get_if<float>(&it->second);
  return value ? *value : defaultValue;
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(defaultValue);
  const std::string* value = std::get_if<std::string>(&it->second);
  return value ? *value : std::string(defaultValue);
}

// Replaces the old value together with its type, so a key has one type at a time.
void Preferences::SetInt(std::string_view key, int value) { values_.insert_or_assign(std::string(key), value); }

void Preferences::SetFloat(std::string_view key, float value) {
  values_.insert_or_assign(std::string(key), value);
}

void Preferences::SetString(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), std::string(value));
}

// True for a value of any type, so a getter of another type may still return its default for this
// key.
bool Preferences::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Preferences::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

void Preferences::DeleteAll() { values_.clear(); }

bool Preferences::Save() {
  std::string text(kHeader);
  text.push_back('\n');
  for (const auto& [key, value] : values_) {
    // The leading letter records the type, which Load needs to pick the parser: an int 3 under
    // "lives" becomes the line i "lives" 3.
    if (const int* i = std::get_if<int>(&value)) {
      text += "i ";
      AppendQuoted(text, key);
      text += ' ' + NumberText(*i);
    } else if (const float* f = std::get_if<float>(&value)) {
      text += "f ";
      AppendQuoted(text, key);
      text += ' ' + NumberText(*f);
    } else {
      text += "s ";
      AppendQuoted(text, key);
      text.push_back(' ');
      AppendQuoted(text, std::get<std::string>(value));
    }
    text.push_back('\n');
  }
  // Two entries give "end 2". Load compares this count with what it read.
  text += std::string(kEnd) + std::to_string(values_.size()) + '\n';
  if (!WriteFileAtomically(file_, text)) {
    Log::Error("Preferences were not saved; they are kept in memory until the next save");
    return false;
  }
  return true;
}

void Preferences::Load() {
  std::error_code ec;
  // A file that does not exist is the normal first run: the values stay empty and nothing is
  // logged.
  if (!std::filesystem::exists(file_, ec)) {
    if (ec) Log::Error("Preferences file " + file_.string() + " cannot be checked (" + ec.message() + ")");
    return;
  }

  // Copies the file aside because the next Save replaces it; an older copy is overwritten. It
  // reports the size of values_, so it must run after the readable entries have been stored.
  auto damaged = [this](const std::string& why) {
    std::error_code copyError;
    const std::filesystem::path copy = file_.string() + ".damaged";
    std::filesystem::copy_file(file_, copy, std::filesystem::copy_options::overwrite_existing, copyError);
    Log::Error("Preferences file " + file_.string() + " is damaged (" + why + "); kept " +
               std::to_string(values_.size()) + " entries" +
               (copyError ? std::string(", could not keep a copy") : ", a copy is in " + copy.string()));
  };

  // Checked before reading, so that an oversized file is not pulled into memory.
  const std::uintmax_t size = std::filesystem::file_size(file_, ec);
  if (ec || size > kMaxFileSize) {
    damaged(ec ? "its size cannot be read" : "it is too large");
    return;
  }
  std::ifstream in(file_, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !in.is_open()) {
    damaged("it cannot be read");
    return;
  }

  std::string_view rest(content);
  auto nextLine = [&rest]() -> std::optional<std::string_view> {
    // An unterminated tail stays in rest, where the check after the loop finds it.
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // an unterminated tail is a cut write
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return line;
  };

  std::optional<std::string_view> header = nextLine();
  // The whole line must match, including the number at its end; otherwise no entry is read.
  if (!header || *header != kHeader) {
    damaged("it does not start with \"" + std::string(kHeader) + "\"");
    return;
  }

  std::size_t badLines = 0;
  std::optional<std::size_t> declaredCount;
  bool linesAfterEnd = false;
  while (std::optional<std::string_view> line = nextLine()) {
    if (declaredCount) {
      linesAfterEnd = true;
      continue;
    }
    // Cannot be confused with an entry, because an entry has a space as its second character.
    if (line->starts_with(kEnd)) {
      LineReader reader(line->substr(kEnd.size()));
      if (std::optional<std::size_t> count = reader.Number<std::size_t>()) {
        declaredCount = count;
      } else {
        ++badLines;
      }
      continue;
    }
    LineReader reader(*line);
    const char type = line->empty() ? '\0' : line->front();
    std::optional<std::string> key;
    std::optional<Value> value;
    // For i "lives" 3 this takes the letter, a space, the key and another space, leaving "3" for
    // Number. An empty line fails at the first Take.
    if (reader.Take(type) && reader.Take(' ') && (key = reader.Quoted()) && reader.Take(' ')) {
      switch (type) {
        case 'i':
          if (std::optional<int> i = reader.Number<int>()) value = *i;
          break;
        case 'f':
          if (std::optional<float> f = reader.Number<float>()) value = *f;
          break;
        case 's':
          // Number insists on using up the line itself, but Quoted stops at its closing quote, so
          // text after it has to be ruled out here.
          if (std::optional<std::string> s = reader.Quoted(); s && reader.AtEnd()) value = std::move(*s);
          break;
        default: break;
      }
    }
    // Catches a malformed key, an unknown type letter and a bad value alike; the line is counted
    // and reading goes on.
    if (!value) {
      ++badLines;
      continue;
    }
    // When a key appears twice the later line wins. The map then holds fewer entries than there
    // were lines, which the count check can reveal.
    values_.insert_or_assign(std::move(*key), std::move(*value));
  }

  std::string problems;
  auto note = [&problems](const std::string& problem) {
    problems += problems.empty() ? problem : "; " + problem;
  };
  if (badLines > 0) note(std::to_string(badLines) + " unreadable lines");
  if (!rest.empty()) note("the last line is cut off");
  if (!declaredCount) {
    // With "end 3" and one unreadable line among three, values_ holds 2, so both the bad line and
    // the count are noted.
    note("the end line is missing");
  } else if (*declaredCount != values_.size()) {
    note("it should hold " + std::to_string(*declaredCount) + " entries");
  }
  if (linesAfterEnd) note("lines after the end line");
  // Entries already stored stay usable even when damage is reported.
  if (!problems.empty()) damaged(problems);
}

}  // namespace engine
