/*
 * Formats log lines and prepares values to be put in them. Write builds the whole stamped line
 * first and takes the mutex only for the sink call. It filters nothing itself, so callers pass
 * JSON through Redacted, which hides values by member name, and raw text through Printable, which
 * escapes control characters.
 */
#include "server/Log.h"

#include <array>
#include <chrono>
#include <ctime>
#include <variant>

namespace server {

namespace Json = ZynPlugin::Data::Json;

void Log::Write(std::string_view level, std::string_view line) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  // gmtime_r fills a local struct; gmtime's shared one would be a race, as this runs outside the
  // lock.
  gmtime_r(&seconds, &utc);
  std::array<char, 32> stamp{};
  std::strftime(stamp.data(), stamp.size(), "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::string text;
  text.reserve(line.size() + 40);
  text += stamp.data();
  text += ' ';
  text += level;
  text += ' ';
  text += line;
  text += '\n';
  std::lock_guard lock(mutex_);
  sink_(text);
}

bool IsSecretName(std::string_view name) {
  // Matched anywhere in the name, so harmless names are hidden too: "monkey" contains "key".
  static constexpr std::string_view kWords[] = {"password", "passwd", "pwd",    "token",      "secret",
                                                "key",      "auth",   "sign",   "cookie",     "credential",
                                                "ticket",   "pass"};
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (std::string_view word : kWords) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

namespace {

Json::JTokenPtr RedactedCopy(const Json::JToken& token, int depth) {
  // Bounds the recursion; anything nested deeper is shown as null.
  if (depth > Json::kMaxDepth) return Json::JNull::New();
  if (const auto object = token.GetObject()) {
    auto copy = Json::JObject::New();
    for (const auto& [name, value] : *object) {
      // Hides the whole value, even an object or array, without looking inside.
      if (IsSecretName(name)) {
        copy->Set(name, "***");
      } else {
        copy->Set(name, RedactedCopy(*value, depth + 1));
      }
    }
    return copy;
  }
  if (const auto array = token.GetArray()) {
    auto copy = Json::JArray::New();
    for (const auto& value : *array) copy->Add(RedactedCopy(*value, depth + 1));
    return copy;
  }
  // Scalars are copied too: storing the request's own token would rename it (tokens are shared).
  if (const auto value = token.GetValue()) {
    return std::visit([](const auto& scalar) { return Json::JToken::Create(scalar); }, value->Value());
  }
  return Json::JNull::New();
}

}  // namespace

std::string Redacted(const Json::JToken& token) {
  const Json::JTokenPtr copy = RedactedCopy(token, 0);
  if (copy->GetValue()) {
    // A scalar alone: its JSON form, as for collections.
    auto wrapper = Json::JArray::New();
    wrapper->Add(copy);
    const std::string text = wrapper->ToString();
    // Takes off the wrapper's brackets: the number 5 is written as "[5]" and returned as "5".
    return text.substr(1, text.size() - 2);
  }
  return copy->ToString();
}

std::string Printable(std::string_view text, std::size_t limit) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  const bool cut = text.size() > limit;
  if (cut) text = text.substr(0, limit);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      // A line feed becomes the four characters \x0a, so text from a request cannot start a new
      // log line.
      out += "\\x";
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0xf];
    } else {
      out += c;
    }
  }
  if (cut) out += "...";
  return out;
}

}  // namespace server
