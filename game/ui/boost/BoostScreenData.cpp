/*
 * Fills the picture and price lists from template properties. Both lists are read by position, so
 * a bad entry is replaced by a placeholder instead of being dropped. A property that is absent
 * leaves its list untouched, while one that is present replaces it, and one that is not a list
 * leaves it empty.
 */
#include "game/ui/boost/BoostScreenData.h"

#include <cmath>
#include <string>

#include "engine/canvas/Template.h"
#include "engine/canvas/UISystem.h"
#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

namespace GameUI {

namespace {

// Tested before the conversion to int, this bound keeps the value well inside the range of int.
constexpr double kMaxPrice = 1e6;

// The templates' own lookup is preferred, with the renderer as the fallback when there is no
// UISystem. With neither, the result is null, which the caller treats as a name not found.
std::shared_ptr<engine::Sprite> FindSprite(engine::Engine& engine, const std::string& name) {
  if (auto* ui = engine.GetSystem<engine::UISystem>()) return ui->templates().FindSprite(engine, name);
  auto* renderer = engine.GetSystem<engine::Renderer>();
  return renderer ? renderer->GetSprite(name) : nullptr;
}

}  // namespace

void BoostScreenData::Read(BoostScreenData& data, engine::TemplateProps& props) {
  if (props.Has("sprites")) {
    const engine::JsonValue& list = props.Get("sprites");
    data.sprites.clear();
    if (!list.isArray()) {
      props.Warn("property \"sprites\" must be a list of sprite names");
    } else {
      for (const engine::JsonValue& item : list.items()) {
        std::shared_ptr<engine::Sprite> sprite = item.isString() ? FindSprite(props.engine(), item.String()) : nullptr;
        if (!sprite) props.Warn("no sprite named \"" + item.String("") + "\"");
        data.sprites.push_back(std::move(sprite));
      }
    }
  }
  if (props.Has("prices")) {
    const engine::JsonValue& list = props.Get("prices");
    data.prices.clear();
    if (!list.isArray()) {
      props.Warn("property \"prices\" must be a list of gem prices");
    } else {
      for (const engine::JsonValue& item : list.items()) {
        // An item that is not a number fails the test below. So 30 is kept as 30, while 2.5
        // differs from its floor of 2 and is stored as -1.
        const double value = item.Number(-1);
        const bool whole = item.isNumber() && value >= 0 && value <= kMaxPrice && std::floor(value) == value;
        if (!whole) props.Warn("a price must be a whole number of gems, 0 or more");
        data.prices.push_back(whole ? static_cast<int>(value) : -1);
      }
    }
  }
}

}  // namespace GameUI
