#pragma once
// The settings dialog of the map: the sound and music switches, and the redeem-code and feedback
// buttons, each shown only when the client configuration allows it and something can open it, with a
// decoration in the place of a missing one. It has no close operation: its back button closes it.

#include <functional>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/ui/stack/UIBehaviour.h"

namespace GameClient {
class Client;
}

namespace GameUI {

// What opens the pages behind the dialog's two link buttons; filled by the subsystems that own them.
// An unset member hides its button.
struct SettingsLinks {
  // The redeem-code dialog.
  std::function<void()> RedeemCodeDialog;
  // The game centre's feedback page in a web view.
  std::function<void()> OpenFeedback;
};

class MenuSettings : public ZynUI::SingleUiBehaviour<MenuSettings> {
 public:
  engine::Ref<engine::GameObject> goSoundOff;
  engine::Ref<engine::GameObject> goSoundOn;
  engine::Ref<engine::GameObject> goMusicOn;
  engine::Ref<engine::GameObject> goMusicOff;
  engine::Ref<engine::GameObject> goAdorn;
  engine::Ref<engine::GameObject> goRedeem;
  engine::Ref<engine::GameObject> goFeedback;

  // Process-wide; cleared by nothing but its owners.
  static SettingsLinks& Links();

  // Overlays "UI/Menu/AlphaBG" and "UI/Menu/MenuSettings" on ModMenu; nothing while it is already open
  // or without a menu module.
  static void show();
  // Whether the redeem and feedback buttons show now: the configuration's SupportCDKey /
  // SupportFeedback (the defaults without a client) and the link being set.
  static bool ShowsRedeem();
  static bool ShowsFeedback();

  // The switches (AudioSettings::SoundOff / MusicOff over this dialog's faces).
  void SoundOff();
  void MusicOff();
  // Open the redeem-code dialog and the feedback page; nothing when the link is unset.
  void BtnRedeem();
  void BtnFeedback();

  void DeclareBindings(engine::TemplateBindings& bindings) override;

 protected:
  // Each time it becomes active: the banner, the link buttons and the decoration, then the faces and the
  // mixer from the stored settings. While it is active a change of the remote configuration
  // (ClientConfig::OnChange) shows or hides the link buttons again.
  void OnEnable() override;
  // The banner goes, and the configuration listener.
  void OnDisable() override;

 private:
  void ShowLinkButtons();

  engine::Ref<GameClient::Client> configClient_;
  int configListener_ = 0;
};

}  // namespace GameUI
