/*
 * Shows the gem packs on sale and the row that pays gems for watching a video. Refresh drives the
 * screen: it updates the video row at once, asks the purchases module for the catalogue, and on
 * the answer Fill rebuilds the cells from the products. Each cell keeps its own copy of its
 * product and starts the purchase from it, while the crediting stays with the module. Answers may
 * come after the screen has closed, so callbacks that need it hold a Ref and test it first.
 */
#include "game/monetization/iap/MenuCurrencyShop.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/canvas/UISystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/client/LocalizedUtil.h"
#include "game/client/json/JWriter.h"
#include "game/monetization/ads/AdsModule.h"
#include "game/monetization/iap/ShopSupport.h"
#include "game/ui/Modules.h"
#include "game/ui/Widgets.h"

namespace GameUI {

using GameClient::IAPProduct;
using GameClient::IAPProductType;
using ZynPlugin::Data::Json::JArrayPtr;
using ZynPlugin::Data::Json::JWriter;
using ZynPlugin::Localization::LocalizedUtil;

void CurrencyItem::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("txtCount", txtCount);
  bindings.Bind("txtPrice", txtPrice);
  bindings.Bind("goPiles", goPiles);
  bindings.Handler("BtnBuy", [this] { BtnBuy(); });
}

std::string CurrencyItem::PriceText(const IAPProduct& item) {
  return Shops::SimplifiedChinese() ? "￥" + JWriter::ShortestText(item.CNPrice)
                                    : "$ " + JWriter::ShortestText(item.USPrice);
}

void CurrencyItem::Fill(const IAPProduct& item, int position) {
  // A copy, so the cell can still sell its pack after a refresh has replaced the module's
  // products.
  product = item;
  if (txtCount) txtCount->text = "x " + std::to_string(item.PackSize());
  if (txtPrice) txtPrice->text = PriceText(item);
  // With three piles, the positions 0, 1 and 2 show their own pile and position 5 is held at 2,
  // the last one.
  const int pile = std::clamp(position, 0, static_cast<int>(goPiles.size()) - 1);
  for (std::size_t i = 0; i < goPiles.size(); ++i) {
    if (goPiles[i]) goPiles[i]->SetActive(static_cast<int>(i) == pile);
  }
}

void CurrencyItem::BtnBuy() {
  WaitingDialog::Show();
  product.Consumable(
      [](const JArrayPtr& goods) {
        Shops::CloseWaiting();
        // An empty array counts as failed here too, since it means that no goods came.
        if (goods && goods->Count() > 0) {
          Shops::PlayCoins();
          CommonTip::Show(LocalizedUtil::t("Purchase_Success"));
        } else {
          CommonTip::Show(LocalizedUtil::t("Purchase_Failed"));
        }
      },
      false);
}

void MenuCurrencyShop::Show() {
  if (!Shops::PurchasesAllowed()) {
    engine::Log::Info("[MenuCurrencyShop]Purchases are off; the gem shop does not open");
    return;
  }
  if (!ModMenu::Ins || Ins) return;
  ModMenu::Ins->Overlay(std::vector<std::string>{"UI/Menu/AlphaBG", kPrefab, "UI/Menu/TopBoard"});
}

void MenuCurrencyShop::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("trsPanel", trsPanel);
  bindings.Bind("trsContent", trsContent);
  bindings.Bind("txtRewardNum", txtRewardNum);
  bindings.Bind("txtRemainTimes", txtRemainTimes);
  bindings.Bind("txtNote", txtNote);
  bindings.Handler("BtnWatchAds", [this] { BtnWatchAds(); });
}

void MenuCurrencyShop::OnUIShow(const ZynUI::UIArgs& /*args*/) { Refresh(); }

void MenuCurrencyShop::OnUIResume(bool fromCover) {
  if (fromCover) Refresh();
}

// Carries out the refresh that BtnWatchAds asked for. The flag is cleared first, so one request
// gives one refresh.
void MenuCurrencyShop::Update() {
  if (!needRefresh_) return;
  needRefresh_ = false;
  Refresh();
}

void MenuCurrencyShop::Refresh() {
  // Taken once, before RefreshVideo can shorten the panel. Measured later, it could pick up the
  // short height, and the panel would never grow back when the video row returns.
  if (panelHeight_ < 0 && trsPanel) panelHeight_ = trsPanel->size().y;
  RefreshVideo();
  // The video row is already up to date here; only the catalogue depends on purchases being
  // allowed.
  if (!Shops::PurchasesAllowed()) return;
  GameClient::IAPModule* iap = Shops::Iap();
  if (!iap) return;
  loading_ = true;
  // The loading note is only for an empty list. On a later refresh the old packs stay in view
  // until the answer replaces them.
  if (cells_.empty() && txtNote) {
    txtNote->text = LocalizedUtil::t("UI_LOADBOARD_LOADING");
    txtNote->gameObject().SetActive(true);
  }
  engine::Ref<MenuCurrencyShop> self(this);
  iap->UpdateProducts([self] {
    if (!self) return;
    self->loading_ = false;
    self->Fill();
    self->RefreshVideo();
  });
}

// Rebuilds the list from nothing: the old cells go, the consumable products become new cells in
// the order of GetProductList, and the note shows only if no cell was made.
void MenuCurrencyShop::Fill() {
  for (const engine::Ref<engine::GameObject>& cell : cells_) {
    // Out of the layout at once; the object itself goes at the end of the frame.
    if (engine::GameObject* o = cell.get()) {
      o->SetActive(false);
      engine().Destroy(o);
    }
  }
  cells_.clear();
  GameClient::IAPModule* iap = Shops::Iap();
  std::vector<IAPProduct> products = iap ? iap->GetProductList() : std::vector<IAPProduct>{};
  std::erase_if(products, [](const IAPProduct& p) { return p.Type == IAPProductType::NonConsumable; });

  ZynUI::UITemplatePtr cell = ModMenu::Ins ? ModMenu::Ins->GetPrefab(CurrencyItem::kPrefab) : nullptr;
  if (!cell) engine::Log::Error("[MenuCurrencyShop]No template " + std::string(CurrencyItem::kPrefab));
  if (cell && trsContent) {
    int position = 0;
    for (const IAPProduct& product : products) {
      engine::GameObject* o = cell->Instantiate(engine(), &trsContent->gameObject());
      if (!o) continue;
      o->SetName("Item" + std::to_string(position + 1));
      if (auto* item = o->GetComponent<CurrencyItem>()) item->Fill(product, position);
      cells_.push_back(o);
      // Counts only the cells that were made, so names and piles run on without a gap when one
      // fails to instantiate.
      ++position;
    }
  }
  if (txtNote) {
    txtNote->text = LocalizedUtil::t("UI_MENUCURRENCYSHOP_EMPTY");
    txtNote->gameObject().SetActive(cells_.empty());
  }
}

std::vector<CurrencyItem*> MenuCurrencyShop::Items() const {
  std::vector<CurrencyItem*> items;
  for (const engine::Ref<engine::GameObject>& cell : cells_) {
    engine::GameObject* o = cell.get();
    // A cell taken out by Fill lives on until the end of the frame, so existing is not enough to
    // count as part of the list.
    if (!o || o->isDestroying()) continue;
    if (auto* item = o->GetComponent<CurrencyItem>()) items.push_back(item);
  }
  return items;
}

engine::GameObject* MenuCurrencyShop::VideoRow() const {
  engine::GameObject* o = txtRemainTimes ? &txtRemainTimes->gameObject() : nullptr;
  // Stops early at a missing parent and then returns null, which RefreshVideo takes as no row to
  // switch.
  for (int up = 0; up < 2 && o; ++up) o = o->parent();
  return o;
}

void MenuCurrencyShop::RefreshVideo() {
  GameClient::AdsModule* ads = Shops::Ads();
  // Without the ads module the day counts as used up: the text reads "0/3" and, with canWatch
  // false, the row is hidden.
  const int watched = ads ? ads->WatchTimes.Get() : GameClient::AdsModule::kShopVideosPerDay;
  const int reward = ads ? ads->VideoRewardGems() : GameClient::AdsModule::kRewardGems;
  if (txtRewardNum) txtRewardNum->text = "x " + std::to_string(reward);
  if (txtRemainTimes) {
    // The floor at 0 keeps a count above the daily limit from showing a negative remainder.
    txtRemainTimes->text = std::to_string(std::max(0, GameClient::AdsModule::kShopVideosPerDay - watched)) + "/" +
                           std::to_string(GameClient::AdsModule::kShopVideosPerDay);
  }
  const bool canWatch = ads && ads->IsCanWatchAds();
  if (engine::GameObject* row = VideoRow()) row->SetActive(canWatch);
  // A height of -1 means that the panel was never measured, so there is nothing to restore and its
  // size is left alone. The width is kept either way.
  if (trsPanel && panelHeight_ > 0) {
    trsPanel->SetSize({trsPanel->size().x, canWatch ? panelHeight_ : kShortPanelHeight});
  }
}

void MenuCurrencyShop::BtnWatchAds() {
  GameClient::AdsModule* ads = Shops::Ads();
  if (!ads || !ads->IsVideoReady("")) {
    CommonTip::Show(LocalizedUtil::t("Video_ad_is_not_ready"));
    return;
  }
  // With three videos a day, a count of 2 still passes and 3 stops here. This holds even if the
  // row is still visible with an old count.
  if (!ads->IsCanWatchAds() || ads->WatchTimes.Get() > GameClient::AdsModule::kShopVideosPerDay - 1) return;
  engine::Ref<MenuCurrencyShop> self(this);
  ads->WatchAdsGetGems([self] {
    // Only sets the flag, and Update does the refresh on a later pass, outside the ad's callback.
    if (self) self->needRefresh_ = true;
  });
}

}  // namespace GameUI
