#pragma once
// Components that localize what a screen shows. They reach the text widget through
// LocalizedTextTarget, a small interface the interface toolkit's text widget is adapted to (one
// component per widget that forwards SetLocalizedText), so the client core needs no toolkit header.
// The work is done in Start, once the template has set the fields and attached every component.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/client/Localization.h"

namespace ZynPlugin::Localization {

// A text widget that can be given its text.
class LocalizedTextTarget : public engine::Component {
 public:
  virtual void SetLocalizedText(const std::string& text) = 0;
};

// Gives the text target on its object the text of `Key`, with every backslash-n pair turned into a line
// break. Logs "没有找到Text组件" when the object has no text target.
class TextLocalizedHelper : public engine::Component {
 public:
  std::string Key;

 protected:
  void Start() override;
};

// Shows or hides objects by the active language: the targets (or, when there are none, its own object)
// are active exactly when "the active language is in `langs`" equals `show`.
class ShowByLang : public engine::Component {
 public:
  std::vector<LanguageEnum> langs;
  bool show = true;
  std::vector<engine::Ref<engine::GameObject>> Targets;

 protected:
  void Start() override;
};

}  // namespace ZynPlugin::Localization

namespace ZynLocalization {

// Gives the text target on its object the text of `Key` when `Key` is set.
class TextHelper : public engine::Component {
 public:
  std::string Key;
  std::string OriginStringValue;

 protected:
  void Start() override;
};

}  // namespace ZynLocalization
