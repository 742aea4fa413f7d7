/*
 * Runs the pause dialog of a level: it shows the stored sound and music state, switches either,
 * and closes or leaves for the map. The dialog holds no audio state of its own; AudioSettings gets
 * the on and off faces and works on them. The back key is listened to only while the dialog is
 * enabled.
 */
#include "game/ui/settings/MenuPause.h"

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "game/play/BoostVariables.h"
#include "game/ui/GameUIInterface.h"
#include "game/ui/Modules.h"
#include "game/ui/ScreenLinks.h"
#include "game/ui/UIRoot.h"
#include "game/ui/Widgets.h"
#include "game/ui/audio/AudioSettings.h"

namespace GameUI {

void MenuPause::show() {
  // Ins is the open dialog, so a second press of the pause button doesn't stack another copy.
  if (!ModMenu::Ins || Ins) return;
  ModMenu::Ins->Overlay(std::vector<std::string>{"UI/Menu/MenuPause"});
  if (Links().ShowInterAds) Links().ShowInterAds("pause");
}

void MenuPause::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("goSoundOff", goSoundOff);
  bindings.Bind("goSoundOn", goSoundOn);
  bindings.Bind("goMusicOn", goMusicOn);
  bindings.Bind("goMusicOff", goMusicOff);
  bindings.Handler("BtnClose", [this] { BtnClose(); });
  bindings.Handler("LoseLifeAndGoMap", [this] { LoseLifeAndGoMap(); });
  bindings.Handler("SoundOff", [this] { SoundOff(); });
  bindings.Handler("MusicOff", [this] { MusicOff(); });
}

void MenuPause::OnEnable() {
  // Done on every enable, so the faces are right again after the settings were changed elsewhere.
  AudioSettings::ShowStoredState(engine(), goSoundOn.get(), goSoundOff.get(), goMusicOn.get(), goMusicOff.get());
  // While the waiting overlay is up the key belongs to it, as for every back button.
  backKey_.Listen(*this, [this] { BtnClose(); });
}

void MenuPause::OnDisable() { backKey_.Stop(*this); }

void MenuPause::BtnClose() {
  if (ModMenu::Ins) ModMenu::Ins->Back(true);
}

void MenuPause::LoseLifeAndGoMap() {
  // Everything after Back works on process-wide objects: this dialog is already closed.
  if (ModMenu::Ins) ModMenu::Ins->Back(true);
  BoostVariables::ResetBoosts();
  // The interface root can be absent, in which case the dialog has closed and the boosts are reset
  // but the level isn't left.
  if (UI::Ins && UI::Ins->Interface()) UI::Ins->Interface()->ExitGame(false);
}

void MenuPause::SoundOff() { AudioSettings::SoundOff(engine(), goSoundOn.get(), goSoundOff.get()); }

void MenuPause::MusicOff() { AudioSettings::MusicOff(engine(), goMusicOn.get(), goMusicOff.get()); }

}  // namespace GameUI
