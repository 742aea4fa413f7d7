#pragma once
// The toast, the waiting overlay and the back buttons.

#include <functional>
#include <string>

#include "engine/canvas/Text.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/ui/stack/UIBehaviour.h"

namespace GameUI {

// The toast: one instance spawned from "UI/Tip/CommonTip" on ModTip and reused; between toasts it is
// only deactivated.
class CommonTip : public ZynUI::UIBehaviour {
 public:
  static CommonTip* Ins;
  static constexpr float kShowSeconds = 1.0f;

  engine::Ref<engine::Text> Content;

  // Shows text for 1 s (real time) from this call; a toast already up takes the new text and restarts.
  // Nothing (logged) without a toast module or template.
  static void Show(const std::string& text);

  void DeclareBindings(engine::TemplateBindings& bindings) override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void Display(const std::string& text);
  engine::Routine HideLater();

  engine::RoutineId hide_;
};

// The waiting overlay: while it is shown, Ins is set and back buttons ignore clicks and the back key.
class WaitingDialog : public ZynUI::SingleUiBehaviour<WaitingDialog> {
 public:
  // Overlays "UI/Menu/WaitingDialog" on ModMenu; its caller closes it with Back.
  static void Show();
};

// The release of the back key for a screen while it is enabled: Listen from OnEnable, Stop from
// OnDisable. The latest listener is asked first and takes the key; onBack is not called while the
// waiting overlay is open.
class BackKeyListener {
 public:
  void Listen(engine::Component& owner, std::function<void()> onBack);
  void Stop(engine::Component& owner);

 private:
  int id_ = 0;
};

// A back button of the game's screens: a click (or the release of the back key, unless
// dontRespondToEscapeKey) goes back one screen on ModMenu while no waiting overlay is open. Only the
// topmost active back button hears a key press.
class MenuBackBtn : public engine::Component {
 public:
  bool destroy = true;
  bool dontRespondToEscapeKey = false;

  void Click();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  BackKeyListener backKey_;
};

}  // namespace GameUI

namespace UI {

// A back button of the shared screens: a click (while no waiting overlay is open) or the press of the
// back key goes back on UI::ModMenu.
class MenuBackBtn : public engine::Component {
 public:
  bool destroy = true;

  void Click();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  int backListener_ = 0;
};

}  // namespace UI
