/*
 * Fills one process-wide map of text keys from JSON tables and answers lookups in it. Load may run
 * several times and each call adds to the map, so the table loaded last wins for a shared key.
 * Localized goes through LocalizedUtil::t, which comes back to Find on the shared instance.
 */
#include "game/client/LocalizedDict.h"

#include "engine/core/Log.h"
#include "game/client/LResources.h"
#include "game/client/json/Json.h"

namespace ZynPlugin::Localization {

using namespace Data::Json;

LocalizedDict& LocalizedDict::Ins() {
  static LocalizedDict dict;
  return dict;
}

void LocalizedDict::Load(std::string_view dictionaryPath) {
  std::optional<std::string> text = LResources::Load(dictionaryPath);
  if (!text) {
    engine::Log::Error("没有找到当前语言对应的资源" + std::string(dictionaryPath));
    return;
  }
  JObjectPtr table;
  try {
    table = JObject::Parse(*text);
  } catch (const JsonException& e) {
    engine::Log::Error("Text table " + std::string(dictionaryPath) + " is not valid JSON: " + e.what());
    return;
  }
  if (!table) {
    engine::Log::Error("Text table " + std::string(dictionaryPath) + " is not a JSON object");
    return;
  }
  for (const auto& [key, value] : *table) {
    std::optional<std::string> textValue = value->GetString();
    if (!textValue) {
      engine::Log::Error("Text table " + std::string(dictionaryPath) + ": the text of \"" + key + "\" is not a string");
      continue;
    }
    // try_emplace leaves the map alone when the key exists, so textValue is still whole for the
    // branch below: with "A" stored as "x", a second "A" holding "y" is logged and ends as "y".
    auto [it, added] = dict_.try_emplace(key, *textValue);
    if (!added) {
      engine::Log::Error("发现重复的key" + key + ",将替换该key对应的值");
      it->second = std::move(*textValue);
    }
  }
}

void LocalizedDict::UnLoad() { dict_.clear(); }

std::string LocalizedDict::Localized(std::string_view key, const std::vector<LocalizedArg>& args) const {
  return LocalizedUtil::t(key, args);
}

const std::string* LocalizedDict::Find(std::string_view key) const {
  auto it = dict_.find(key);
  return it == dict_.end() ? nullptr : &it->second;
}

}  // namespace ZynPlugin::Localization
