#pragma once
// The text map of the active language: text key -> text, filled at boot from "ScriptText" then
// "UIPrefabText" and emptied when the boot object goes (a restart loads it again).

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/client/LocalizedUtil.h"

namespace ZynPlugin::Localization {

class LocalizedDict {
 public:
  static LocalizedDict& Ins();

  // Adds the members of the JSON object in the text resource `dictionaryPath` (LResources.Load), in
  // order. A missing resource logs "没有找到当前语言对应的资源" and the path; text that is not one JSON
  // object, or a member that is not a string, is logged and skipped. A key already present logs
  // "发现重复的key{0},将替换该key对应的值" and takes the new text.
  void Load(std::string_view dictionaryPath);
  void UnLoad();
  // LocalizedUtil::t over this map.
  std::string Localized(std::string_view key, const std::vector<LocalizedArg>& args = {}) const;

  // The stored text, or nullptr.
  const std::string* Find(std::string_view key) const;
  std::size_t Count() const { return dict_.size(); }

 private:
  std::map<std::string, std::string, std::less<>> dict_;
};

}  // namespace ZynPlugin::Localization
