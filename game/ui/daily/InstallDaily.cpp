/*
 * Wires the sign-in and the wheel into the client's modules, the template registry and the map's
 * links. The reward and mark links hold functions, not modules: they look up the current client on
 * every call, so they work for a client created later and answer false or null while there is
 * none.
 */
#include "game/ui/daily/InstallDaily.h"

#include "engine/canvas/Template.h"
#include "game/client/Client.h"
#include "game/progress/daily/DailySignModule.h"
#include "game/progress/daily/LuckyTurnModule.h"
#include "game/ui/ScreenLinks.h"
#include "game/ui/UIRoot.h"
#include "game/ui/daily/DailySignDialog.h"
#include "game/ui/daily/LuckyTurnDialog.h"
#include "game/ui/daily/LuckyTurnUpgradeDialog.h"
#include "game/ui/daily/SignItem.h"

namespace GameUI {

namespace {

GameClient::DailySignModule* Sign() { return GameClient::Client::Ins ? GameClient::Client::Ins->Sign : nullptr; }
GameClient::LuckyTurnModule* Turn() { return GameClient::Client::Ins ? GameClient::Client::Ins->LuckyTurn : nullptr; }

// Fills one wheel sector from its template. A missing "itemType" reads as CoinX15, and an unknown
// name leaves the item's own default type after a warning.
void ReadItem(LuckyTurnItem& item, engine::TemplateProps& props) {
  const std::string name = props.String("itemType", "CoinX15");
  if (auto type = GameClient::LuckyTurnItemTypeFromName(name)) {
    item.type = *type;
  } else {
    props.Warn("property \"itemType\" has an unknown value");
  }
  item.probability = props.Int("probability", 0);
  // The weights are summed and drawn from later, so a negative one is cut off: -5 becomes 0 and
  // adds nothing to the sum.
  if (item.probability < 0) {
    props.Warn("property \"probability\" is negative; it counts as 0");
    item.probability = 0;
  }
}

}  // namespace

void InstallDaily() {
  GameClient::DailySignModule::Install();
  GameClient::LuckyTurnModule::Install();
  AddScreenRegistrar("DailySignDialog", [](engine::TemplateRegistry& r) {
    r.RegisterBehaviour<DailySignDialog>("DailySignDialog");
    r.RegisterBehaviour<SignItem>("SignItem");
    r.RegisterBehaviour<LuckyTurnDialog>("LuckyTurnDialog");
    r.RegisterBehaviour<LuckyTurnUpgradeDialog>("LuckyTurnUpgradeDialog");
    r.RegisterComponent<LuckyTurnItem>("GameUI.LuckyTurnItem", ReadItem);
  });
  ScreenLinks& links = Links();
  links.DailySignDialog = &DailySignDialog::Show;
  links.LuckyTurnDialog = &LuckyTurnDialog::Show;
  links.SignRewardWaiting = [] {
    GameClient::DailySignModule* sign = Sign();
    return sign && sign->CanSign();
  };
  // The pointer leads into the module itself, so it is good only while that module lives.
  links.SignNotifyMark = []() -> GameClient::NotifyMark* {
    GameClient::DailySignModule* sign = Sign();
    return sign ? &sign->NotifyMark : nullptr;
  };
  links.TurnNotifyMark = []() -> GameClient::NotifyMark* {
    GameClient::LuckyTurnModule* turn = Turn();
    return turn ? &turn->NotifyMark : nullptr;
  };
}

}  // namespace GameUI
