/*
 * Reads typed members from one JSON object of the save and reports the unusable ones under a
 * dotted path. Of wraps the document as a nameless root and Entry descends from there, extending
 * the path. Each typed read checks Has first, which is false for a null object, so an absent entry
 * yields defaults without a dereference.
 */
#include "game/client/SaveEntry.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "game/client/json/JWriter.h"

namespace GameClient {

using namespace ZynPlugin::Data::Json;

namespace {

// Enough of a stored value to recognise it in the log.
constexpr std::size_t kShownChars = 60;

std::string Shown(const JTokenPtr& value) {
  std::string text;
  try {
    // Caught here so that a value the writer refuses cannot turn a log message into a failed load.
    text = JWriter::Write(*value, false);
  } catch (const JsonException&) {
    text = "(too deep to show)";
  }
  if (text.size() > kShownChars) text = text.substr(0, kShownChars) + "...";
  return text;
}

}  // namespace

SaveEntry::SaveEntry(JObjectPtr object, std::string where) : object_(std::move(object)), where_(std::move(where)) {}

SaveEntry SaveEntry::Of(const JObjectPtr& document, std::string_view key) {
  SaveEntry root(document, "");
  return root.Entry(key);
}

bool SaveEntry::Has(std::string_view key) const { return object_ && object_->ContainsKey(key); }

void SaveEntry::ReportBad(std::string_view key, const JTokenPtr& value, std::string_view instead) const {
  std::string message = "[SaveData]";
  message += where_.empty() ? "The save document" : "The save entry \"" + where_ + "\"";
  message += " has an unusable \"" + std::string(key) + "\" (" + Shown(value) + "); " + std::string(instead);
  engine::Log::Error(message);
}

std::int32_t SaveEntry::Int(std::string_view key, std::int32_t def, std::int32_t min, std::int32_t max) const {
  // The cast loses nothing: the default and both bounds are 32-bit, and Long returns the default
  // or a value between the bounds.
  return static_cast<std::int32_t>(Long(key, def, min, max));
}

std::int64_t SaveEntry::Long(std::string_view key, std::int64_t def, std::int64_t min, std::int64_t max) const {
  if (!Has(key)) return def;
  const JTokenPtr value = (*object_)[key];
  const std::optional<std::int64_t> wide = value->GetClampedLong();
  if (!wide) {
    ReportBad(key, value, "it reads as " + std::to_string(def));
    return def;
  }
  const std::int64_t clamped = std::clamp(*wide, min, max);
  // A number beyond the long range reads as the long's bound already.
  const bool exactLong = std::dynamic_pointer_cast<JLong>(value) || std::dynamic_pointer_cast<JInt>(value);
  // With the default bounds the clamp changes nothing, so a stored 1e30, already cut to the long
  // maximum, would pass unreported without this test. A JLong or JInt holding exactly that maximum
  // is a true value and is not reported for it.
  const bool saturated = !exactLong && (*wide == std::numeric_limits<std::int64_t>::max() ||
                                        *wide == std::numeric_limits<std::int64_t>::min());
  const bool outside = clamped != *wide || saturated;
  if (outside) ReportBad(key, value, "out of range, it reads as " + std::to_string(clamped));
  return clamped;
}

bool SaveEntry::Bool(std::string_view key, bool def) const {
  if (!Has(key)) return def;
  const JTokenPtr value = (*object_)[key];
  // A read that does not depend on its default found a bool.
  if (value->OptBool(false) == value->OptBool(true)) return value->OptBool(def);
  ReportBad(key, value, std::string("it reads as ") + (def ? "true" : "false"));
  return def;
}

SaveEntry SaveEntry::Entry(std::string_view key) const {
  std::string where = where_.empty() ? std::string(key) : where_ + "." + std::string(key);
  // The absent entry keeps its path, so reads can be chained without checks: a missing "Stamina"
  // simply gives the default of each member asked for.
  if (!Has(key)) return SaveEntry(nullptr, std::move(where));
  const JTokenPtr value = (*object_)[key];
  JObjectPtr object = value->GetObject();
  if (!object) ReportBad(key, value, "it is left out");
  return SaveEntry(std::move(object), std::move(where));
}

}  // namespace GameClient
