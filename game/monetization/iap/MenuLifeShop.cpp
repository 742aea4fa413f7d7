/*
 * Sells a full set of lives for gems and shows what was won on a reward screen. BtnBuy either
 * sends the player on to the gem shop or spends the gems, restores the lives, closes the shop and
 * opens RewardIcon with an index and an amount. RewardIcon uses that index to pick an icon and a
 * text from the two parallel lists that RewardIconData::Read filled from the template.
 */
#include "game/monetization/iap/MenuLifeShop.h"

#include <vector>

#include "engine/canvas/Template.h"
#include "engine/canvas/UISystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "game/client/AutoRestoreValue.h"
#include "game/client/Client.h"
#include "game/client/LocalizedUtil.h"
#include "game/monetization/iap/MenuCurrencyShop.h"
#include "game/monetization/iap/ShopSupport.h"
#include "game/progress/GameModule.h"
#include "game/progress/InitScript.h"
#include "game/ui/Modules.h"
#include "game/ui/ScreenLinks.h"
#include "game/ui/Widgets.h"

namespace GameUI {

using ZynPlugin::Localization::LocalizedUtil;

int MenuLifeShop::Price() { return GameClient::Stamina::BuyGemCost; }

void MenuLifeShop::Show() {
  if (!ModMenu::Ins || Ins) return;
  ModMenu::Ins->Overlay(std::vector<std::string>{"UI/Menu/AlphaBG", kPrefab, "UI/Menu/TopBoard"});
}

void MenuLifeShop::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("txtPrice", txtPrice);
  bindings.Handler("BtnBuy", [this] { BtnBuy(); });
}

void MenuLifeShop::OnUIShow(const ZynUI::UIArgs& /*args*/) {
  if (txtPrice) txtPrice->text = std::to_string(Price());
}

void MenuLifeShop::BtnBuy() {
  GameClient::GameModule* game = Progress();
  if (!game) return;
  const int price = Price();
  // Having exactly the price is enough: at 25 gems a player with 25 buys and one with 24 is sent
  // to the gem shop. That shop stays shut while purchases are off, and the tip then appears alone.
  if (game->Gems < price) {
    MenuCurrencyShop::Show();
    CommonTip::Show(LocalizedUtil::t("UI_LUCKYTURNUPGRADEDIALOG_BTNOK"));
    return;
  }
  // The gems go before the lives because RestoreLifes saves: that save then holds both the cost
  // and the refill.
  InitScript::SpendGems(price);
  const int lives = game->Stamina.MaxValue();
  InitScript::RestoreLifes();
  // The shop has to leave the top before the reward screen is laid over it. If it was not on top,
  // the sale still stands and the reward is still shown.
  if (!Shops::CloseIfTop(*this)) engine::Log::Warning("[MenuLifeShop]The shop was not the top screen when it sold");
  RewardIcon::Show(RewardIcon::kLives, lives);
}

// Appends to both lists in template order, and the position in them is the reward index. A
// property of the wrong kind gives a warning and leaves its list as it was.
void RewardIconData::Read(RewardIconData& data, engine::TemplateProps& props) {
  if (props.Has("icons")) {
    const engine::JsonValue& list = props.Get("icons");
    if (!list.isArray()) {
      props.Warn("property \"icons\" must be a list of sprite names");
    } else {
      auto* ui = props.engine().GetSystem<engine::UISystem>();
      for (const engine::JsonValue& item : list.items()) {
        std::shared_ptr<engine::Sprite> sprite =
            item.isString() && ui ? ui->templates().FindSprite(props.engine(), item.String()) : nullptr;
        if (!sprite) props.Warn("no sprite named \"" + item.String("") + "\"");
        // A null sprite is added as well. Leaving it out would move the later icons down by one
        // and pair them with the wrong texts.
        data.icons.push_back(std::move(sprite));
      }
    }
  }
  if (props.Has("texts")) {
    const engine::JsonValue& list = props.Get("texts");
    if (!list.isArray()) {
      props.Warn("property \"texts\" must be a list of text keys");
    } else {
      // An item that is no string becomes an empty key, which likewise keeps the later texts at
      // their index.
      for (const engine::JsonValue& item : list.items()) data.texts.push_back(item.String(""));
    }
  }
}

void RewardIcon::Show(int index, int amount) {
  if (!ModMenu::Ins) return;
  ModMenu::Ins->Overlay(std::vector<std::string>{"UI/Menu/AlphaBG", kPrefab, "UI/Menu/TopBoard"},
                        ZynUI::UIArgs{index, amount});
}

void RewardIcon::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("imgIcon", imgIcon);
  bindings.Bind("txtReward", txtReward);
}

void RewardIcon::OnUIShowArgs(int index, int amount) {
  index_ = index;
  const RewardIconData* data = GetComponent<RewardIconData>();
  const std::size_t i = static_cast<std::size_t>(index);
  // Both lists must reach the index: with two icons and one text, index 1 is refused. A refused
  // index clears the icon and text, so nothing from the template or an earlier reward stays in
  // view.
  if (!data || index < 0 || i >= data->icons.size() || i >= data->texts.size()) {
    engine::Log::Error("[RewardIcon]No icon and text for reward " + std::to_string(index));
    if (imgIcon) imgIcon->sprite = nullptr;
    if (txtReward) txtReward->text.clear();
    return;
  }
  if (imgIcon) imgIcon->sprite = data->icons[i];
  // The amount goes to the translation as its argument, so each language can place the number
  // where it belongs.
  if (txtReward) txtReward->text = LocalizedUtil::t(data->texts[i], amount);
}

}  // namespace GameUI
