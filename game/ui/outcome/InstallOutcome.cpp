/*
 * Connects the result screens to the template registry and to the status machine. The registrar
 * only stores a callback that fills a registry later, while the links are set at once.
 */
#include "game/ui/outcome/InstallOutcome.h"

#include "engine/canvas/Template.h"
#include "game/play/GameEvent.h"
#include "game/ui/UIRoot.h"
#include "game/ui/outcome/BuyExtraBallsDialog.h"
#include "game/ui/outcome/MenuComplete.h"
#include "game/ui/outcome/MenuFailed.h"

namespace GameUI {

void InstallOutcome() {
  AddScreenRegistrar("MenuComplete", [](engine::TemplateRegistry& r) {
    r.RegisterBehaviour<MenuComplete>("MenuComplete");
    r.RegisterBehaviour<MenuFailed>("MenuFailed");
    r.RegisterBehaviour<BuyExtraBallsDialog>("BuyExtraBallsDialog");
    r.RegisterBehaviour<PreFailedBanner>("PreFailedBanner");
    r.RegisterBehaviour<ArriveEnd>("ArriveEnd");
    r.RegisterBehaviour<Tutorial>("Tutorial");
  });
  // Must stay a reference, so that the assignments reach the shared links and not a local copy.
  OutcomeLinks& links = GameEvent::Links();
  links.ShowComplete = &MenuComplete::show;
  links.ShowExtraBalls = &BuyExtraBallsDialog::Show;
}

}  // namespace GameUI
