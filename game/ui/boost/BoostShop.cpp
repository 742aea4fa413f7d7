/*
 * Runs the purchase dialog: it is shown, filled for one boost by SetBoost, and completed by
 * BuyBoost. Pictures and prices are copied from the screen data on the same object, and an index
 * without an entry gives no picture and no price. The dialog only compares the price with the gems
 * owned; taking the gems is left to the callback, which receives the price.
 */
#include "game/ui/boost/BoostShop.h"

#include <array>
#include <stdexcept>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/client/LocalizedUtil.h"
#include "game/progress/GameModule.h"
#include "game/ui/Modules.h"
#include "game/ui/ScreenLinks.h"
#include "game/ui/Widgets.h"
#include "game/ui/boost/BoostScreenData.h"

namespace GameUI {

using ZynPlugin::Localization::LocalizedUtil;

namespace {

// Indexed by BoostType. Its size is also the limit SetBoost checks against, so a further boost
// needs its key added here.
constexpr std::array<const char*, 3> kTips{"BoostShop_Image_Tip_1", "BoostShop_Image_Tip_2", "BoostShop_Image_Tip_3"};

// A negative type turns into a very large index, so the size tests reject it just as they reject
// one past the end.
std::size_t IndexOf(BoostType type) { return static_cast<std::size_t>(static_cast<int>(type)); }

}  // namespace

void BoostShop::show() {
  if (!ModMenu::Ins) return;
  ModMenu::Ins->Overlay(std::vector<std::string>{"UI/Menu/AlphaBG", "UI/Menu/BoostShop", "UI/Menu/TopBoard"});
}

void BoostShop::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("icon", icon);
  bindings.Bind("description", description);
  bindings.Bind("price", price);
  bindings.Handler("BuyBoost", [this] { BuyBoost(); });
}

void BoostShop::Awake() {
  // Copied once, so the screen data has to be filled before Awake; later changes to it do not
  // reach the dialog.
  if (const BoostScreenData* data = GetComponent<BoostScreenData>()) {
    icons = data->sprites;
    prices = data->prices;
  }
}

int BoostShop::PriceOf(BoostType type) const {
  const std::size_t i = IndexOf(type);
  return i < prices.size() ? prices[i] : -1;
}

void BoostShop::SetBoost(BoostType type, std::function<void(int price)> buyCallback) {
  const int index = static_cast<int>(type);
  if (index < 0 || index >= static_cast<int>(kTips.size())) {
    throw std::out_of_range("_boostType: " + std::to_string(index) + " is not a boost");
  }
  boostType = type;
  gameObject().SetActive(true);
  const std::size_t i = IndexOf(type);
  if (icon) icon->sprite = i < icons.size() ? icons[i] : nullptr;
  if (description) description->text = LocalizedUtil::t(kTips[i]);
  const int cost = PriceOf(type);
  // A price of 0 is valid and shows as "0"; only a negative one, meaning no price, shows the dash.
  if (price) price->text = cost >= 0 ? std::to_string(cost) : "-";
  buySuccess = std::move(buyCallback);
}

void BoostShop::BuyBoost() {
  const int cost = PriceOf(boostType);
  if (cost < 0) {
    engine::Log::Error("BoostShop: boost " + std::to_string(static_cast<int>(boostType)) + " has no price");
    return;
  }
  GameClient::GameModule* game = Progress();
  // An equal balance is enough: 30 gems buy a boost at 30, while 29 lead to the gem shop. The
  // callback is kept in that case, so the buy button works again once there are enough gems.
  if (!game || game->Gems < cost) {
    Open(Links().MenuCurrencyShop);
    CommonTip::Show(LocalizedUtil::t("UI_LUCKYTURNUPGRADEDIALOG_BTNOK"));
    return;
  }
  // The dialog goes first; the callback may open the confirmation on top of what was below it.
  std::function<void(int)> done = std::move(buySuccess);
  // Moving from a std::function leaves it in an unspecified state, hence the explicit reset. A
  // further press then finds no callback and charges nothing, and the local copy stays valid while
  // the dialog closes.
  buySuccess = {};
  if (ModMenu::Ins) ModMenu::Ins->Back(true);
  if (done) done(cost);
}

}  // namespace GameUI
