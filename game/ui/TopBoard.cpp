/*
 * Copies the progress module's gems and lives and the linked ad-pause time into the bar's widgets,
 * on enabling and again on every Update, so no change events are needed. DeclareBindings ties the
 * widgets and button handlers to template names. The handlers read the state afresh at each press
 * and end in a shop, a dialog or a tip, or do nothing when that shop is already open.
 */
#include "game/ui/TopBoard.h"

#include <cmath>
#include <cstdio>

#include "game/client/Client.h"
#include "game/client/LocalizedUtil.h"
#include "game/progress/GameModule.h"
#include "game/progress/InitScript.h"
#include "game/ui/ScreenLinks.h"
#include "game/ui/Widgets.h"

namespace GameUI {

using ZynPlugin::Localization::LocalizedUtil;

namespace {

// At least two digits: 5 gives "05" and 125 stays "125". The 24 bytes hold the longest 64-bit
// value with its sign and terminator.
std::string TwoDigits(long long v) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%02lld", v);
  return buffer;
}

float AdPause() { return Links().NoPayAdsTime ? Links().NoPayAdsTime() : 0.0f; }

}  // namespace

// 3725 gives h 1, m (3725 - 3600) / 60 = 2 and s 5, so "01:02:05"; 3599.9 is cut to 3599 and gives
// "59:59".
std::string TopBoard::GetSimpleFormatTime(float time) {
  const long long t = static_cast<long long>(time);
  const long long h = t / 3600;
  const long long m = static_cast<long long>((time - static_cast<float>(h * 3600)) / 60);
  const long long s = t % 60;
  if (h < 1) return TwoDigits(m) + ":" + TwoDigits(s);
  return TwoDigits(h) + ":" + TwoDigits(m) + ":" + TwoDigits(s);
}

// Minutes are not carried into hours: 3725 gives "62:05".
std::string TopBoard::CountdownText(float seconds) {
  const long long t = static_cast<long long>(seconds);
  return TwoDigits(t / 60) + ":" + TwoDigits(t % 60);
}

void TopBoard::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("imgAddCoin", imgAddCoin);
  bindings.Bind("imgAddStamina", imgAddStamina);
  bindings.Bind("txtCoin", txtCoin);
  bindings.Bind("txtLifes", txtLifes);
  bindings.Bind("txtLifeTime", txtLifeTime);
  bindings.Bind("txtCDTimer", txtCDTimer);
  bindings.Handler("ShowBuyLifeShop", [this] { ShowBuyLifeShop(); });
  bindings.Handler("BuyGems", [this] { BuyGems(); });
}

void TopBoard::Refresh() {
  GameClient::GameModule* game = Progress();
  if (!game) return;
  const GameClient::Stamina& lives = game->Stamina;
  const bool full = lives.IsReachMax();
  if (txtCoin) txtCoin->text = std::to_string(game->Gems);
  if (txtLifes) txtLifes->text = std::to_string(lives.NowValue());
  if (txtLifeTime) {
    txtLifeTime->text =
        full ? LocalizedUtil::t("FULL") : GetSimpleFormatTime(static_cast<float>(lives.RestoreNextTime()));
  }
  const float pause = AdPause();
  if (txtCDTimer) {
    // The text's parent is switched, so everything grouped with the countdown goes with it. The
    // test is on the float, so the last part of a second still shows "00:00".
    if (engine::GameObject* timer = txtCDTimer->gameObject().parent()) timer->SetActive(pause > 0);
    if (pause > 0) txtCDTimer->text = CountdownText(pause);
  }
  if (imgAddCoin) imgAddCoin->grey = pause > 0;
  if (imgAddStamina) imgAddStamina->grey = full;
}

void TopBoard::ShowBuyLifeShop() {
  GameClient::GameModule* game = Progress();
  if (!game) return;
  if (game->Stamina.NowValue() >= InitScript::CapOfLife) {
    CommonTip::Show(LocalizedUtil::t("The_Life_is_Full"));
    return;
  }
  if (Links().IsLifeShopOpen && Links().IsLifeShopOpen()) return;
  const std::string next = GetSimpleFormatTime(static_cast<float>(game->Stamina.RestoreNextTime()));
  OpenOrTell(Links().MenuLifeShop, LocalizedUtil::t("Life_shop_coming", next));
}

void TopBoard::BuyGems() {
  GameClient::Client* client = GameClient::Client::Ins;
  // A missing client takes the video path below, like one without in-app purchases.
  if (client && client->Config.SupportIAP) {
    if (Links().IsGemShopOpen && Links().IsGemShopOpen()) return;
    Open(Links().MenuCurrencyShop);
    return;
  }
  const bool videoReady = Links().IsVideoReady && Links().IsVideoReady();
  if (AdPause() > 0 || !videoReady) {
    CommonTip::Show(LocalizedUtil::t("Video_ad_is_not_ready"));
    return;
  }
  Open(Links().AdRewardDialog);
}

}  // namespace GameUI
