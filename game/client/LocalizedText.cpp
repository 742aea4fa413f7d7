/*
 * Applies the active language to objects when their components start: two put the text of their
 * key into the text target beside them, one shows or hides objects. No code here reacts to a later
 * language change.
 */
#include "game/client/LocalizedText.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "game/client/LocalizedUtil.h"

namespace ZynPlugin::Localization {

void TextLocalizedHelper::Start() {
  auto* target = GetComponent<LocalizedTextTarget>();
  if (!target) {
    engine::Log::Error("没有找到Text组件");
    return;
  }
  std::string localized = LocalizedUtil::ToLocalized(Key);
  std::string text;
  text.reserve(localized.size());
  for (std::size_t i = 0; i < localized.size(); ++i) {
    // The length check lets a backslash that ends the text through unchanged.
    if (localized[i] == '\\' && i + 1 < localized.size() && localized[i + 1] == 'n') {
      text += '\n';
      ++i;
    } else {
      text += localized[i];
    }
  }
  target->SetLocalizedText(text);
}

void ShowByLang::Start() {
  bool listed = std::find(langs.begin(), langs.end(), Localization::Language()) != langs.end();
  // With `langs` {en} and `show` false, English gives true == false, hidden; Chinese gives false
  // == false, shown.
  bool active = listed == show;
  if (Targets.empty()) {
    gameObject().SetActive(active);
    return;
  }
  for (const auto& target : Targets) {
    if (engine::GameObject* object = target.get()) object->SetActive(active);
  }
}

}  // namespace ZynPlugin::Localization

namespace ZynLocalization {

void TextHelper::Start() {
  if (Key.empty()) return;
  if (auto* target = GetComponent<ZynPlugin::Localization::LocalizedTextTarget>()) {
    target->SetLocalizedText(ZynPlugin::Localization::LocalizedUtil::ToLocalized(Key));
  }
}

}  // namespace ZynLocalization
