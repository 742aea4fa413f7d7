#pragma once
// The screen data of the boost screens, kept in their templates: a list of pictures and a list of gem
// prices. The purchase dialog reads both (by BoostType), the confirmation screen the pictures.
//
//   {"type": "GameUI.BoostScreenData", "sprites": ["boost_extra", "boost_rainbow", "boost_aim"],
//    "prices": [30, 45, 25]}

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Sprite.h"

namespace engine {
class TemplateProps;
}

namespace GameUI {

class BoostScreenData : public engine::Component {
 public:
  // A sprite name that is not found leaves a null entry (and a warning), so later entries keep their
  // index.
  std::vector<std::shared_ptr<engine::Sprite>> sprites;
  std::vector<int> prices;

  // Reads "sprites" (names) and "prices" (whole numbers of gems, 0 or more). Another price warns and
  // is kept as -1, which makes that boost unsellable without moving the others.
  static void Read(BoostScreenData& data, engine::TemplateProps& props);
};

}  // namespace GameUI
