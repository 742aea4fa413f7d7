#pragma once
// Tolerant reads of a module's entry in the save document: one bad member never costs the others.
//
//   SaveEntry game = SaveEntry::Of(json, "Game");
//   Gems = game.Int("Gems", 0);
//   if (SaveEntry stamina = game.Entry("Stamina"); stamina.present()) ...
//
// A missing member takes its default quietly. A member of the wrong kind takes its default, and a number
// outside the field's range its nearest bound, each with an error in the log that names the entry, the
// member and what was stored, so damage is never silent and never stops a module from loading.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "game/client/json/Json.h"

namespace GameClient {

class SaveEntry {
 public:
  // `where` names the entry in the log ("Game", "Game.Stamina"); a null object is an absent entry, whose
  // every read gives its default.
  SaveEntry(ZynPlugin::Data::Json::JObjectPtr object, std::string where);
  // The module's own entry `key` of the whole document; one that is not an object is logged and absent.
  static SaveEntry Of(const ZynPlugin::Data::Json::JObjectPtr& document, std::string_view key);

  bool present() const { return object_ != nullptr; }
  explicit operator bool() const { return present(); }
  // The entry's object; null when absent.
  const ZynPlugin::Data::Json::JObjectPtr& object() const { return object_; }
  const std::string& where() const { return where_; }
  // The member is stored (with any value).
  bool Has(std::string_view key) const;

  // Numbers and number text, clamped to [min, max]; fractions truncate toward zero.
  std::int32_t Int(std::string_view key, std::int32_t def, std::int32_t min = std::numeric_limits<std::int32_t>::min(),
                   std::int32_t max = std::numeric_limits<std::int32_t>::max()) const;
  std::int64_t Long(std::string_view key, std::int64_t def, std::int64_t min = std::numeric_limits<std::int64_t>::min(),
                    std::int64_t max = std::numeric_limits<std::int64_t>::max()) const;
  // true / false, or their text in any case.
  bool Bool(std::string_view key, bool def) const;
  // A nested object, named "<where>.<key>"; a member that is not an object is logged and reads as absent.
  SaveEntry Entry(std::string_view key) const;

  // Logs that the member `key` holding `value` is unusable and what is done instead ("skipped",
  // "reads as 0"), for checks of the module's own.
  void ReportBad(std::string_view key, const ZynPlugin::Data::Json::JTokenPtr& value, std::string_view instead) const;

 private:
  ZynPlugin::Data::Json::JObjectPtr object_;
  std::string where_;
};

}  // namespace GameClient
