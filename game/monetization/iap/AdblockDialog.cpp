/*
 * Sells or restores the removal of ads. Buying and restoring take the same path: show the waiting
 * overlay, refresh the catalogue, pick the remove-ads product, start the host operation, then
 * close overlay and dialog without waiting for its outcome. The outcome arrives later in a
 * callback that uses nothing of the dialog and reports through tips.
 */
#include "game/monetization/iap/AdblockDialog.h"

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/client/Client.h"
#include "game/client/Defines.h"
#include "game/client/LocalizedUtil.h"
#include "game/monetization/ads/AdsModule.h"
#include "game/monetization/iap/ShopSupport.h"
#include "game/services/native/NativeModule.h"
#include "game/ui/Modules.h"
#include "game/ui/Widgets.h"

namespace GameUI {

using GameClient::IAPItemType;
using GameClient::IAPProduct;
using ZynPlugin::Data::Json::JArrayPtr;
using ZynPlugin::Localization::LocalizedUtil;

namespace {

void OpenPage(const std::string& url) {
  GameClient::NativeModule* native = GameClient::Client::Ins ? GameClient::Client::Ins->Native : nullptr;
  // A missing host and an empty address end the same way, with a warning in the log and nothing
  // shown to the player.
  if (!native || url.empty()) {
    engine::Log::Warning("[AdblockDialog]The page has no address or no host to open it");
    return;
  }
  native->OpenNativeView(url);
}

}  // namespace

void AdblockDialog::Show() {
  if (!Shops::PurchasesAllowed()) {
    engine::Log::Info("[AdblockDialog]Purchases are off; the remove-ads dialog does not open");
    return;
  }
  // Ins is the open instance, so a second request does not stack another copy.
  if (!ModMenu::Ins || Ins) return;
  ModMenu::Ins->Overlay(std::vector<std::string>{"UI/Menu/AlphaBG", kPrefab});
}

const char* AdblockDialog::PriceText() { return Shops::SimplifiedChinese() ? "￥ 12" : "$ 1.99"; }

void AdblockDialog::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("txtPrice", txtPrice);
  bindings.Handler("BtnBuy", [this] { BtnBuy(); });
  bindings.Handler("BtnRestore", [this] { BtnRestore(); });
  bindings.Handler("BtnPrivacy", [this] { BtnPrivacy(); });
  bindings.Handler("BtnTerms", [this] { BtnTerms(); });
}

void AdblockDialog::OnUIShow(const ZynUI::UIArgs& /*args*/) {
  if (txtPrice) txtPrice->text = PriceText();
}

// Returns a copy, so the result does not depend on the catalogue list staying unchanged. It is
// static because the callbacks below may run after the dialog is gone. Call it after
// UpdateProducts has answered, as both buttons do, so that it searches the refreshed list.
std::optional<IAPProduct> AdblockDialog::RemoveAdsProduct() {
  GameClient::IAPModule* iap = Shops::Iap();
  if (!iap) return std::nullopt;
  for (const IAPProduct& product : iap->GetProductList()) {
    if (product.Contains(IAPItemType::RemoveADS)) return product;
  }
  return std::nullopt;
}

void AdblockDialog::CloseWithWaiting() {
  // The overlay was opened after the dialog, so it is closed first, before the dialog is asked to
  // close as the top one.
  Shops::CloseWaiting();
  Shops::CloseIfTop(*this);
}

void AdblockDialog::BtnBuy() {
  GameClient::IAPModule* iap = Shops::Iap();
  if (!iap) return;
  WaitingDialog::Show();
  // The catalogue answer may come after the dialog has closed, so the callback tests self before
  // using it.
  engine::Ref<AdblockDialog> self(this);
  iap->UpdateProducts([self] {
    std::optional<IAPProduct> product = RemoveAdsProduct();
    if (!product) {
      engine::Log::Warning("[AdblockDialog]The catalogue offers no remove-ads product");
      CommonTip::Show(LocalizedUtil::t("AD_block_Failed"));
      Shops::CloseWaiting();
      // Only the overlay closes here, so the player is back at the dialog and can try again.
      return;
    }
    product->Consumable(
        [](const JArrayPtr& goods) {
          // Null and an empty list are both treated as a purchase that delivered nothing.
          if (!goods || goods->Count() == 0) {
            CommonTip::Show(LocalizedUtil::t("AD_block_Failed"));
            return;
          }
          // The goods are added up only to choose the tip; nothing is credited here.
          const bool upgraded = GameClient::AddUpGoods(goods).removeAds;
          CommonTip::Show(LocalizedUtil::t(upgraded ? "AD_block_Success" : "Purchase_Success"));
          Shops::PlayCoins();
        },
        false);
    // With the dialog already gone the overlay still has to be closed, or it would stay over the
    // menu.
    if (self) {
      self->CloseWithWaiting();
    } else {
      Shops::CloseWaiting();
    }
  });
}

void AdblockDialog::BtnRestore() {
  GameClient::IAPModule* iap = Shops::Iap();
  if (!iap) return;
  WaitingDialog::Show();
  engine::Ref<AdblockDialog> self(this);
  iap->UpdateProducts([self] {
    std::optional<IAPProduct> product = RemoveAdsProduct();
    if (!product) {
      CommonTip::Show(LocalizedUtil::t("RePurChase_Failed"));
      Shops::CloseWaiting();
      return;
    }
    // Only a null list means failure here, while BtnBuy also fails on an empty one.
    product->Restore([](const JArrayPtr& goods) {
      if (!goods) {
        CommonTip::Show(LocalizedUtil::t("RePurChase_Failed"));
        return;
      }
      // Set directly, without looking into the goods, since the product was chosen for holding the
      // upgrade. SetVip also asks for a save.
      if (GameClient::AdsModule* ads = Shops::Ads()) ads->SetVip(true);
      CommonTip::Show(LocalizedUtil::t("RePurChase_Success"));
    });
    if (self) {
      self->CloseWithWaiting();
    } else {
      Shops::CloseWaiting();
    }
  });
}

void AdblockDialog::BtnPrivacy() { OpenPage(GameClient::Defines::PRIBACY_URL()); }

void AdblockDialog::BtnTerms() { OpenPage(GameClient::Defines::TERMS_URL()); }

}  // namespace GameUI
