#pragma once
// The two dialogs of a level past the ad-unlock limit: unlock the next ten levels by watching a video
// (UnlockLevelsDialog) or for 180 gems (UnlockLevelsShopDialog, opened from the first). Both come with
// the gems-and-lives bar above them.

#include "engine/canvas/Text.h"
#include "engine/core/Ref.h"
#include "game/monetization/ads/AdDialog.h"
#include "game/ui/stack/UIStack.h"

namespace GameUI {

class UnlockLevelsDialog : public AdDialog {
 public:
  // The group of the last Show.
  static ZynUI::UIGroupPtr Group;

  engine::Ref<engine::Text> txtTip;

  // Overlays "UI/Menu/AlphaBG", "UI/Menu/UnlockLevelsDialog" and "UI/Menu/TopBoard" on ModMenu.
  static void Show();

  // No video ready: the "Video_ad_is_not_ready" tip. Otherwise the unlock video starts and the dialog
  // closes at once; the levels open when the video was watched to the end.
  void BtnWatch();
  // Opens the gems dialog over this one.
  void BtnShop();
  // "PayToUnlocked_Level" with the next ten levels.
  void Refresh();

  void DeclareBindings(engine::TemplateBindings& bindings) override;
  // Also when the gems dialog over it closes: the range may have moved on.
  void OnUIResume(bool /*fromCover*/) override { Refresh(); }

 protected:
  void OnEnable() override { Refresh(); }
};

class UnlockLevelsShopDialog : public AdDialog {
 public:
  engine::Ref<engine::Text> txtTip;
  engine::Ref<engine::Text> txtPrice;

  // Overlays "UI/Menu/AlphaBG", "UI/Menu/UnlockLevelsShopDialog" and "UI/Menu/TopBoard" on ModMenu.
  static void Show();

  // Fewer than 180 gems: the currency shop and the "UI_LUCKYTURNUPGRADEDIALOG_BTNOK" tip, and the
  // dialog stays. Otherwise the gems are spent, ten more levels open, the "Unlocked_successfully" tip
  // shows and the dialog closes.
  void BtnUnlock();
  // "Unlocked_Level" with the next ten levels and the price.
  void Refresh();

  void DeclareBindings(engine::TemplateBindings& bindings) override;

 protected:
  void OnEnable() override { Refresh(); }
};

}  // namespace GameUI
