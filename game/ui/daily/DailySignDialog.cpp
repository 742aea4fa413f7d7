/*
 * Shows the sign-in calendar and turns a press, or a watched video, into one paid sign of
 * DailySignModule. The module holds the truth: Refresh redraws the cells from it, while Signed
 * changes only today's cell, the buttons and the note after a payment. The cell to tick is
 * remembered in _today by Refresh, so Refresh must have run before Signed can tick anything. The
 * video's callbacks can arrive after the dialog is gone and therefore reach it through a Ref.
 */
#include "game/ui/daily/DailySignDialog.h"

#include <string>

#include "engine/core/Log.h"
#include "game/client/Client.h"
#include "game/client/LocalizedUtil.h"
#include "game/progress/GameModule.h"
#include "game/progress/daily/DailyAds.h"
#include "game/progress/daily/DailySignModule.h"
#include "game/ui/Modules.h"
#include "game/ui/Widgets.h"

namespace GameUI {

using GameClient::DailySignModule;
using GameClient::DailyStatus;
using ZynPlugin::Localization::LocalizedUtil;

void DailySignDialog::Show() {
  if (!ModMenu::Ins || Ins) return;
  ModMenu::Ins->Overlay(std::vector<std::string>{"UI/Menu/AlphaBG", "UI/Menu/DailySignDialog"});
}

DailySignModule* DailySignDialog::Module() { return GameClient::Client::Ins ? GameClient::Client::Ins->Sign : nullptr; }

void DailySignDialog::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("days", days);
  bindings.Bind("buttons", buttons);
  bindings.Bind("tip", tip);
  bindings.Handler("BtnSign", [this] { BtnSign(); });
  bindings.Handler("BtnAdsSign", [this] { BtnAdsSign(); });
}

void DailySignDialog::OnUIShow(const ZynUI::UIArgs& /*args*/) {
  videoPending_ = false;
  Refresh();
}

void DailySignDialog::OnEnable() {
  GameClient::DailyAds::ShowBannerAds();
  // 0 stands for no listener, so a second enable does not register twice; OnDisable must remove it
  // because the callback captures this.
  if (rolloverListener_ == 0) {
    rolloverListener_ = GameClient::GameModule::EventOnTomorrow.Register(
        [this](const GameClient::ClientEvent&, const GameClient::ClientEvent::Args&) { Refresh(); });
  }
}

void DailySignDialog::OnDisable() {
  GameClient::DailyAds::HideBannerAds();
  if (rolloverListener_ != 0) GameClient::GameModule::EventOnTomorrow.Remove(rolloverListener_);
  rolloverListener_ = 0;
}

void DailySignDialog::Refresh() {
  DailySignModule* sign = Module();
  _today = nullptr;
  _todayAmount = 0;
  if (!sign) {
    engine::Log::Error("DailySignDialog: no sign-in module");
    if (buttons) buttons->SetActive(false);
    if (tip) tip->SetActive(false);
    return;
  }
  // CheckSign can restart a complete cycle, so it runs before Status and DayNum are read.
  sign->CheckSign();
  const bool collectable = sign->Status() != DailyStatus::AlreadyGet;
  if (buttons) buttons->SetActive(collectable);
  if (tip) tip->SetActive(!collectable);
  _dayNum = sign->DayNum;
  for (std::size_t i = 0; i < days.size(); ++i) {
    SignItem* cell = days[i].get();
    if (!cell) continue;
    const int day = static_cast<int>(i) + 1;
    cell->SetOrigin();
    cell->SetDay(day);
    cell->SetAmount(sign->GetReward(day));
    // With DayNum 2 and a reward waiting, cells 1 and 2 are ticked, cell 3 becomes today and the
    // rest keep the plain look from SetOrigin; once it is collected, no cell is today.
    if (day <= _dayNum) {
      cell->SetTick();
    } else if (collectable && day == _dayNum + 1) {
      _today = cell;
      _todayAmount = sign->GetReward(day);
      cell->SetToday(true);
    }
  }
}

void DailySignDialog::BtnSign() {
  DailySignModule* sign = Module();
  if (!sign) return;
  if (!sign->CanSign()) {
    // Collected meanwhile (another path, or a video that ended): show what is true now.
    Refresh();
    return;
  }
  Signed(sign->Sign(false));
}

void DailySignDialog::BtnAdsSign() {
  if (videoPending_) return;
  if (!GameClient::DailyAds::IsVideoReady()) {
    CommonTip::Show(LocalizedUtil::t("Video_ad_is_not_ready"));
    return;
  }
  videoPending_ = true;
  // The Ref is tested before each use in the callbacks, since the video can outlast the dialog.
  engine::Ref<DailySignDialog> self(this);
  GameClient::DailyAds::ShowVideoAds(
      [self] {
        if (self) self->videoPending_ = false;
        DailySignModule* sign = Module();
        // The video was watched: it pays even when the dialog has closed meanwhile, but only once a day.
        if (!sign || !sign->CanSign()) {
          if (self && self->gameObject().activeInHierarchy()) self->Refresh();
          return;
        }
        const int gems = sign->Sign(true);
        // An inactive dialog is left alone, and only the tip reports the gems.
        if (self && self->gameObject().activeInHierarchy()) {
          self->Signed(gems);
        } else {
          ToastSigned(gems);
          // A calendar opened meanwhile shows the day as signed.
          if (Ins && Ins != self.get()) Ins->Refresh();
        }
      },
      [self] {
        if (self) self->videoPending_ = false;
      });
}

void DailySignDialog::Signed(int gems) {
  if (buttons) buttons->SetActive(false);
  if (tip) tip->SetActive(true);
  if (SignItem* cell = _today.get()) {
    cell->SetToday(false);
    cell->SetTick();
  }
  _today = nullptr;
  DailySignModule* sign = Module();
  // The module has already counted this sign; the + 1 stands in only when there is no module.
  _dayNum = sign ? sign->DayNum.Get() : _dayNum + 1;
  ToastSigned(gems);
}

void DailySignDialog::ToastSigned(int gems) { CommonTip::Show(LocalizedUtil::t("UI_DAILYSIGNDIALOG_BTNSIGN", gems)); }

}  // namespace GameUI
