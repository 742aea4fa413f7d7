/*
 * Makes the boost dialogs, their screen data and the boost button available to templates.
 * InstallBoosts only hands over a registrar; the types are registered when that function is called
 * with a template registry, so it has to be installed before the screens that use them are built.
 */
#include "game/ui/boost/InstallBoosts.h"

#include "engine/canvas/Template.h"
#include "game/ui/UIRoot.h"
#include "game/ui/boost/Boost.h"
#include "game/ui/boost/BoostScreenData.h"
#include "game/ui/boost/BoostShop.h"
#include "game/ui/boost/PurchasedMenu.h"

namespace GameUI {

namespace {

// "boostType": 0, 1, 2 or the enumerator's name.
BoostType ReadBoostType(engine::TemplateProps& p, BoostType def) {
  if (!p.Has("boostType")) return def;
  const engine::JsonValue& v = p.Get("boostType");
  if (v.isNumber()) {
    const int n = v.Int(-1);
    // Comparing with the raw number refuses fractions: 1 is accepted as ColorBallBoost, while 1.5
    // equals no whole n and falls through to the warning.
    if (n >= 0 && n <= 2 && v.Number() == n) return static_cast<BoostType>(n);
    p.Warn("property \"boostType\" must be 0, 1 or 2");
    return def;
  }
  return p.Enum("boostType", def,
                {{"ExtraSwitchBallsBoost", BoostType::ExtraSwitchBallsBoost},
                 {"ColorBallBoost", BoostType::ColorBallBoost},
                 {"AimBoost", BoostType::AimBoost}});
}

void Register(engine::TemplateRegistry& r) {
  r.RegisterBehaviour<BoostShop>("BoostShop");
  r.RegisterBehaviour<PurchasedMenu>("PurchasedMenu");
  r.RegisterComponent<BoostScreenData>("GameUI.BoostScreenData", BoostScreenData::Read);
  r.RegisterComponent<Boost>("GameUI.Boost", [](Boost& c, engine::TemplateProps& p) {
    // The component's current value is passed as the default, so a missing or refused property
    // leaves the button at ExtraSwitchBallsBoost.
    c.boostType = ReadBoostType(p, c.boostType);
    p.Reference("check", [&c](engine::GameObject& o) {
      c.check = &o;
      return true;
    });
  });
}

}  // namespace

void InstallBoosts() {
  // The guard lasts for the whole process, so repeated calls add the registrar only once.
  static bool installed = false;
  if (installed) return;
  installed = true;
  AddScreenRegistrar("BoostShop", Register);
}

}  // namespace GameUI
