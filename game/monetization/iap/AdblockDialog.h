#pragma once
// The remove-ads dialog: "UI/Menu/AdblockDialog" over "UI/Menu/AlphaBG", only while purchases are
// allowed (SupportIAP). Opened by the map's remove-ads button and by a level past the last one.
//
// The price is fixed text ("￥ 12" in Simplified Chinese, else "$ 1.99"), not the catalogue's.
//   Buy      the waiting overlay; the catalogue is fetched; no product with a remove-ads entry (an empty
//            catalogue, the service unreachable): the tip "AD_block_Failed" and only the overlay
//            closes. Otherwise the first such product in list order is bought, and the overlay and the
//            dialog close at once (the host's payment sheet takes over). The purchase's end: nothing
//            delivered "AD_block_Failed"; delivered goods with the upgrade "AD_block_Success", else
//            "Purchase_Success"; the coins sound. The purchases module has credited the goods.
//   Restore  the same search; that product is restored: "RePurChase_Success" and the upgrade set, or
//            "RePurChase_Failed" (also when there is no such product: the overlay closes alone).
//   Privacy, Terms  the two pages (build settings PRIBACY_URL, TERMS_URL) through the native host.

#include <optional>

#include "engine/canvas/Text.h"
#include "engine/core/Ref.h"
#include "game/monetization/iap/IAPModule.h"
#include "game/ui/stack/UIBehaviour.h"

namespace GameUI {

class AdblockDialog : public ZynUI::SingleUiBehaviour<AdblockDialog> {
 public:
  static constexpr const char* kPrefab = "UI/Menu/AdblockDialog";

  engine::Ref<engine::Text> txtPrice;

  // Nothing while purchases are off, while the dialog is open, or without the menu module.
  static void Show();
  // "￥ 12" or "$ 1.99".
  static const char* PriceText();

  void BtnBuy();
  void BtnRestore();
  void BtnPrivacy();
  void BtnTerms();

  void DeclareBindings(engine::TemplateBindings& bindings) override;
  void OnUIShow(const ZynUI::UIArgs& args) override;

 private:
  // The first product of the catalogue, in list order, whose goods hold the upgrade.
  static std::optional<GameClient::IAPProduct> RemoveAdsProduct();
  void CloseWithWaiting();
};

}  // namespace GameUI
