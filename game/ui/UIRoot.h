#pragma once
// The interface root: one object per run that survives scene loads, holding the screen-fit layout, the
// screen modules, the fade overlay, the play/exit interface and the level counter.
//
//   UI (root canvas 1080 x 1920, Expand; ScreenFit; GameUI::UI; InitScript; LevelCounter)
//     GameArea / SafeArea / Menu (ModMenu), Menu2 (UI::ModMenu), Load (ModLoad), Tip (ModTip), Black
//     TopEdge, BottomEdge, LeftEdge, RightEdge (the letterbox bars)
//     Interface (GameUIInterface)
//
// The modules sort in that order (each instance 20 orders above the last), so the loading board covers
// every menu, toasts show over the loading board and the fade over everything.

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Engine;
class GameObject;
class TemplateRegistry;
}  // namespace engine

namespace GameUI {

class ModMenu;
class ModLoad;
class ModTip;
class GameUIInterface;

class UI : public engine::Component {
 public:
  static UI* Ins;

  engine::Ref<ModMenu> menu;
  engine::Ref<ModLoad> load;
  engine::Ref<ModTip> tip;
  engine::Ref<GameUIInterface> uiInterface;
  bool Inited = false;

  ModMenu* Menu() const { return menu.get(); }
  ModLoad* Load() const { return load.get(); }
  ModTip* Tip() const { return tip.get(); }
  GameUIInterface* Interface() const { return uiInterface.get(); }

 protected:
  // Survives scene loads and finds the modules among its children; a second root logs "Client has
  // been created mutiple times!" and stays inactive.
  void Awake() override;
  void OnDestroy() override;
};

// Sorting orders of the modules' canvases.
inline constexpr int kMenuOrder = 100;
inline constexpr int kSharedMenuOrder = 3000;
inline constexpr int kLoadOrder = 4000;
inline constexpr int kTipOrder = 5000;
inline constexpr int kBlackOrder = 6000;
inline constexpr int kEdgeOrder = 7000;

// Builds the interface root, registers the screens with the engine's template registry (with the text
// tables as the templates' text lookup), points the level store at the resources when nothing set it
// yet, and points the client's start-up hooks at the loading board and the title screen. Call it from
// the "Menu" scene before the boot. Returns the root.
engine::GameObject* AddUI(engine::Engine& engine);
// The screens' behaviours and the interface's template components (idempotent), then every added
// registrar's.
void RegisterScreens(engine::TemplateRegistry& registry);
// Screen libraries built on this one (results, boosts, settings) add their behaviours here. At each
// RegisterScreens a registrar runs unless the registry already has its behaviour named probe.
void AddScreenRegistrar(std::string probe, std::function<void(engine::TemplateRegistry&)> registrar);

}  // namespace GameUI
