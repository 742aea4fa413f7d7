#pragma once
// The sign-in calendar: seven days, the signed ones ticked, today's highlighted while its reward
// waits; the collect button and the doubled collect for a watched video, or, once collected, the note
// to come back tomorrow. The banner ad shows while it is open.
//
// It never pays twice and never leaves a watched video unpaid: the module refuses a second reward on
// the same day, and a video that ends after the dialog closed still signs (the tip says so). While it
// is open the day rollover redraws it, so it always shows what waits now.

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/ui/daily/SignItem.h"
#include "game/ui/stack/UIBehaviour.h"

namespace GameClient {
class DailySignModule;
}

namespace GameUI {

class DailySignDialog : public ZynUI::SingleUiBehaviour<DailySignDialog> {
 public:
  std::vector<engine::Ref<SignItem>> days;
  engine::Ref<engine::GameObject> buttons;
  engine::Ref<engine::GameObject> tip;

  // Overlays "UI/Menu/AlphaBG" and "UI/Menu/DailySignDialog" on ModMenu; nothing while it is open.
  static void Show();

  // Collects today's reward: the buttons give way to the note, today's cell is ticked, the tip says
  // how many gems.
  void BtnSign();
  // Without a ready video: the "Video_ad_is_not_ready" tip and nothing else. Otherwise the video, and
  // when it was watched to the end the same as BtnSign with the reward doubled. A press while a video
  // is playing is ignored.
  void BtnAdsSign();

  // The calendar as the module has it now (the opening steps): a complete cycle restarts, the buttons
  // or the note, each day's amount, ticks up to the days signed, today's highlight.
  void Refresh();

  // Today's cell while its reward waits, else nullptr.
  SignItem* today() const { return _today.get(); }
  int todayAmount() const { return _todayAmount; }

  void DeclareBindings(engine::TemplateBindings& bindings) override;
  void OnUIShow(const ZynUI::UIArgs& args) override;

 protected:
  // The banner and the rollover listener while it is active (its close button is a back button).
  void OnEnable() override;
  void OnDisable() override;

 private:
  static GameClient::DailySignModule* Module();
  // After a paid sign: the note instead of the buttons, today's cell ticked, the tip with the gems.
  void Signed(int gems);
  static void ToastSigned(int gems);

  int _dayNum = 0;
  engine::Ref<SignItem> _today;
  int _todayAmount = 0;
  bool videoPending_ = false;
  int rolloverListener_ = 0;
};

}  // namespace GameUI
