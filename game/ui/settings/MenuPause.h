#pragma once
// The pause dialog of a level: sound and music switches, continue, and leave for the map (the life
// spent on starting the level is not returned). Play goes on under it; it only keeps touches from the
// board. The back key closes it like continue.

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/ui/Widgets.h"
#include "game/ui/stack/UIBehaviour.h"

namespace GameUI {

class MenuPause : public ZynUI::SingleUiBehaviour<MenuPause> {
 public:
  engine::Ref<engine::GameObject> goSoundOff;
  engine::Ref<engine::GameObject> goSoundOn;
  engine::Ref<engine::GameObject> goMusicOn;
  engine::Ref<engine::GameObject> goMusicOff;

  // Overlays "UI/Menu/MenuPause" on ModMenu, then asks for the interstitial ad "pause" when that link
  // is set. Nothing while it is already open or without a menu module.
  static void show();

  // Back(true) on ModMenu: the game board shows again.
  void BtnClose();
  // Back(true), both boost flags reset, and the level left for the map without the next-level offer.
  void LoseLifeAndGoMap();
  void SoundOff();
  void MusicOff();

  void DeclareBindings(engine::TemplateBindings& bindings) override;

 protected:
  // Shows the stored settings on the faces (so the first tap on a switch always changes it) and starts
  // listening to the back key.
  void OnEnable() override;
  void OnDisable() override;

 private:
  BackKeyListener backKey_;
};

}  // namespace GameUI
