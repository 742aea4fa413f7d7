#pragma once
// The gem shop: the gem packs of the catalogue (non-consumables left out), each a CurrencyItem with
// its pack size and price, and the free-gems video row. Opened over "UI/Menu/AlphaBG" with
// "UI/Menu/TopBoard" as "UI/Menu/MenuCurrencyShop", only while the remote configuration allows
// purchases (SupportIAP); its back button closes it.
//
// Every time it becomes visible the catalogue is fetched again and the list rebuilt; until the answer
// the list says it is loading, and an empty catalogue (the service unreachable) says there is nothing
// to buy now. The video row shows "x N" (the gems a shop video pays: twice as many for VIP players)
// and "{left}/3"; it is hidden, and the panel shortened to 1000 units, once today's three videos are
// used.

#include <vector>

#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"
#include "engine/core/Ref.h"
#include "game/monetization/iap/IAPModule.h"
#include "game/ui/stack/UIBehaviour.h"

namespace GameUI {

// One pack of the list: "x N" (the amount of the product's last gem entry) and its price, "￥" and the
// yuan price in Simplified Chinese, else "$ " and the dollar price.
class CurrencyItem : public ZynUI::UIBehaviour {
 public:
  static constexpr const char* kPrefab = "UI/Menu/CurrencyItem";

  engine::Ref<engine::Text> txtCount;
  engine::Ref<engine::Text> txtPrice;
  // Piles of one, two and three gems: the n-th pack of the list shows pile n (the last for the rest).
  std::vector<engine::Ref<engine::GameObject>> goPiles;
  GameClient::IAPProduct product;

  void Fill(const GameClient::IAPProduct& item, int position);
  // The price text of a product in the current language.
  static std::string PriceText(const GameClient::IAPProduct& item);
  // The buy button: the waiting overlay, then the purchase; its end closes the overlay and tells
  // "Purchase_Success" (with the coins sound) when goods came, else "Purchase_Failed". The goods are
  // credited by the purchases module, not here.
  void BtnBuy();

  void DeclareBindings(engine::TemplateBindings& bindings) override;
};

class MenuCurrencyShop : public ZynUI::SingleUiBehaviour<MenuCurrencyShop> {
 public:
  static constexpr const char* kPrefab = "UI/Menu/MenuCurrencyShop";
  static constexpr float kShortPanelHeight = 1000;

  engine::Ref<engine::RectTransform> trsPanel;
  engine::Ref<engine::RectTransform> trsContent;
  engine::Ref<engine::Text> txtRewardNum;
  engine::Ref<engine::Text> txtRemainTimes;
  // "Loading..." while the catalogue is asked for, "nothing to buy" when it came empty.
  engine::Ref<engine::Text> txtNote;

  // Nothing while purchases are off, while the shop is open, or without the menu module.
  static void Show();

  // Asks for the catalogue, then fills the list and the video row.
  void Refresh();
  void RefreshVideo();
  // The video row's button: "Video_ad_is_not_ready" without a ready video; nothing once today's videos
  // are used; else the shop video, after which the shop refreshes on its next frame.
  void BtnWatchAds();

  // The cells of the list, in order.
  std::vector<CurrencyItem*> Items() const;
  // The video row (the object two levels above the remaining-videos text).
  engine::GameObject* VideoRow() const;
  bool loading() const { return loading_; }

  void DeclareBindings(engine::TemplateBindings& bindings) override;
  void OnUIShow(const ZynUI::UIArgs& args) override;
  void OnUIResume(bool fromCover) override;

 protected:
  void Update() override;

 private:
  void Fill();

  std::vector<engine::Ref<engine::GameObject>> cells_;
  float panelHeight_ = -1;
  bool loading_ = false;
  bool needRefresh_ = false;
};

}  // namespace GameUI
