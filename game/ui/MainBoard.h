#pragma once
// The title screen: the logo in the active language, a native-ad area and the way to the map.

#include <vector>

#include "engine/canvas/Graphic.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "game/ui/stack/UIBehaviour.h"
#include "game/ui/stack/UIStack.h"

namespace GameUI {

class MainBoard : public ZynUI::UIBehaviour {
 public:
  // The group of the last Show.
  static ZynUI::UIGroupPtr Group;

  engine::Ref<engine::RectTransform> imgAdContent;
  engine::Ref<engine::Image> imgLogo;
  // The logo's pictures for every other language, simplified Chinese and traditional Chinese (images in
  // the template whose sprites are used).
  std::vector<engine::Ref<engine::Image>> Sprites;
  engine::Ref<engine::Camera> mainCamera;

  // Covers ModMenu with "UI/Menu/MainBoard", keeps the group, shows the banner, starts the menu music.
  static void Show();
  // Hides the banner and the native ad, shows the loading board, and 0.1 s later opens the map.
  void ShowMap();

  void DeclareBindings(engine::TemplateBindings& bindings) override;
  void OnUIResume(bool fromCover) override;

 protected:
  // Finds the camera, places the native ad over imgAdContent, picks the logo for the language.
  void Start() override;

 private:
  engine::Routine ShowMapRoutine();

  bool goingToMap_ = false;
};

}  // namespace GameUI
