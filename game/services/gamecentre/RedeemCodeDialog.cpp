/*
 * Sends the player's code to the service and credits the rewards that come back. BtnOK sets
 * waiting_ and makes the request; the reply goes to the static Answer, which can work without a
 * living dialog and which OnRedeemAnswer uses too. Answer deals with the failures first, then
 * credits the rewards one by one, adds them up for a single tip, saves and closes. An answer
 * clears waiting_ whatever its outcome, so a failed code can be tried again.
 */
#include "game/services/gamecentre/RedeemCodeDialog.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/canvas/Template.h"
#include "engine/core/Log.h"
#include "game/client/Client.h"
#include "game/client/Localization.h"
#include "game/client/LocalizedUtil.h"
#include "game/progress/InitScript.h"
#include "game/services/gamecentre/ZynGameCenter.h"
#include "game/ui/Modules.h"
#include "game/ui/UIRoot.h"
#include "game/ui/Widgets.h"

namespace GameUI {

using namespace ZynPlugin::Data::Json;
using ZynPlugin::ZynGameCenter;
using ZynPlugin::Localization::LocalizedUtil;

namespace {

std::string Trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

int SaturatedAdd(int a, int b) {
  // Added in 64 bits because signed int overflow is undefined. 2147483647 + 5 stays 2147483647;
  // there is no lower limit, as the callers pass no negative amounts.
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  return sum > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(sum);
}

}  // namespace

void RedeemCodeDialog::Install() {
  // InstallGameCenter may run several times, but the registrar must be added only once.
  static bool added = false;
  if (added) return;
  added = true;
  AddScreenRegistrar("RedeemCodeDialog", [](engine::TemplateRegistry& registry) {
    registry.RegisterBehaviour<RedeemCodeDialog>("RedeemCodeDialog");
  });
}

void RedeemCodeDialog::Show() {
  if (!ModMenu::Ins) {
    engine::Log::Error("[RedeemCodeDialog]No menu module to open the dialog on");
    return;
  }
  if (Ins) return;
  ModMenu::Ins->Overlay(std::vector<std::string>{kBackdrop, kPrefab});
}

void RedeemCodeDialog::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("inputCode", inputCode);
  bindings.Handler("BtnOK", [this] { BtnOK(); });
}

void RedeemCodeDialog::OnUIShow(const ZynUI::UIArgs& /*args*/) {
  waiting_ = false;
  if (inputCode) inputCode->SetTextWithoutNotify("");
}

void RedeemCodeDialog::BtnOK() {
  if (waiting_) return;
  const std::string code = inputCode ? Trimmed(inputCode->text()) : std::string();
  if (code.empty()) {
    CommonTip::Show(LocalizedUtil::t("UI_REDEEMCODEDIALOG_BTNOK"));
    return;
  }
  const auto& identity = ZynGameCenter::AppConfig;
  JObjectPtr params = JObject::New();
  params->Add("appId", identity ? identity->AppID() : std::string());
  params->Add("pkgType", identity ? identity->PkgType() : std::string());
  params->Add("uid", ZynGameCenter::CurUid);
  // Without an account the device is who redeems; the service holds a code to one use per device.
  params->Add("udid", identity ? identity->UDID() : std::string());
  params->Add("code", code);
  params->Add("lang", ZynPlugin::Localization::Localization::LanguageStr());
  // Set before the request, because RequestAPI may answer before it returns (when there is no
  // engine). Set afterwards, it would stay true with no answer left to clear it, and OK would do
  // nothing more.
  waiting_ = true;
  // No owner: a code the service has taken is credited even when the dialog closed meanwhile.
  engine::Ref<RedeemCodeDialog> self(this);
  ZynGameCenter::RequestAPI("Client.UseRedeemCode", params,
                            [self](const std::optional<std::string>& netError, const std::optional<std::string>& error,
                                   const JTokenPtr& payload) { Answer(self, netError, error, payload); });
}

void RedeemCodeDialog::OnRedeemAnswer(const std::optional<std::string>& netError,
                                      const std::optional<std::string>& error, const JTokenPtr& payload) {
  Answer(engine::Ref<RedeemCodeDialog>(this), netError, error, payload);
}

void RedeemCodeDialog::Answer(const engine::Ref<RedeemCodeDialog>& dialog, const std::optional<std::string>& netError,
                              const std::optional<std::string>& error, const JTokenPtr& payload) {
  // Stands before all the returns so that OK works again after any outcome. The reference is empty
  // when the dialog is gone by now.
  if (dialog) dialog->waiting_ = false;
  if (netError) {
    engine::Log::Warning("[RedeemCodeDialog]The code could not be sent: " + *netError);
    CommonTip::Show(LocalizedUtil::t("UI_REDEEMCODEDIALOG_NETWORK"));
    return;
  }
  if (!payload) {
    // RequestAPI gives a null payload for a service error and also for an answer that has no "P".
    // The second case brings no error text, hence the general message.
    CommonTip::Show(error && !error->empty() ? *error : LocalizedUtil::t("UI_REDEEMCODEDIALOG_FAILED"));
    return;
  }
  JArrayPtr rewards = payload->GetArray();
  if (!rewards) {
    engine::Log::Error("[RedeemCodeDialog]The redeem answer is not an array of rewards: " + payload->ToString());
    CommonTip::Show(LocalizedUtil::t("UI_REDEEMCODEDIALOG_FAILED"));
    return;
  }
  if (rewards->Count() == 0) return;

  int lives = 0;
  int gems = 0;
  for (const JTokenPtr& element : *rewards) {
    JArrayPtr reward = element->GetArray();
    if (!reward || reward->Count() < 2) {
      engine::Log::Warning("[RedeemCodeDialog]Skipped a reward that is not [name, amount]: " + element->ToString());
      continue;
    }
    const std::string name = (*reward)[0]->OptString();
    // The fallback 0 fails the check below, so a reward without a usable amount is skipped instead
    // of credited.
    const int amount = (*reward)[1]->OptClampedInt(0);
    if (amount < 1) {
      engine::Log::Warning("[RedeemCodeDialog]Skipped the reward \"" + name + "\" with amount " +
                           std::to_string(amount));
      continue;
    }
    if (name == "stamina") {
      InitScript::AddLife(amount);
      lives = SaturatedAdd(lives, amount);
    } else if (name == "coin") {
      // PurchaseSucceded takes no argument, so the amount has to be in the slot right before each
      // call. ["coin", 50] and ["coin", 20] are credited as two purchases, and the tip says 70.
      InitScript::waitedPurchaseGems = amount;
      InitScript::PurchaseSucceded();
      gems = SaturatedAdd(gems, amount);
    }
  }
  // When no reward was credited there is no tip, but the save and the closing below still take
  // place.
  if (lives >= 1 && gems >= 1) {
    CommonTip::Show(LocalizedUtil::t("UI_REDEEMCODEDIALOG_GETREDEEMREWARD", lives, gems));
  } else if (lives >= 1) {
    CommonTip::Show(LocalizedUtil::t("UI_LUCKYTURNITEM_GETREWARD", lives));
  } else if (gems >= 1) {
    CommonTip::Show(LocalizedUtil::t("UI_DAILYSIGNDIALOG_BTNSIGN", gems));
  }
  // Does not depend on the dialog: rewards credited after it was closed have to be saved as well.
  if (GameClient::Client* client = GameClient::Client::Ins) client->Save();
  if (dialog) dialog->Close();
}

void RedeemCodeDialog::Close() {
  ModMenu* menu = ModMenu::Ins;
  if (!menu) return;
  ZynUI::UIGroupPtr top = menu->TopGroup();
  if (!top) return;
  // Another screen may have opened on top while the answer was awaited, and Back would then close
  // that one. So it steps back only when this very object is in the top group.
  for (const ZynUI::UIItem& item : top->Items) {
    if (item.Instance.get() == &gameObject()) {
      menu->Back(true);
      return;
    }
  }
}

}  // namespace GameUI
