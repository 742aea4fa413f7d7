/*
 * Builds the UI object tree and makes the game's screens and components known to the template
 * system. AddUI is the entry: it registers types and queries, creates the canvas, the module
 * layers, the black overlay and the screen edges, adds the UI component after them and then sets
 * the client's start-up hooks. RegisterScreens may run again on the same registry, as marker names
 * keep finished parts from repeating. UI::Ins keeps a second tree from being built.
 */
#include "game/ui/UIRoot.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Template.h"
#include "engine/canvas/UISystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/runtime/Platform.h"
#include "engine/tween/Ease.h"
#include "game/board/LevelData.h"
#include "game/client/Client.h"
#include "game/client/CommonRedPoint.h"
#include "game/client/LocalizedUtil.h"
#include "game/play/Lamp.h"
#include "game/progress/InitScript.h"
#include "game/ui/Fade.h"
#include "game/ui/Feedback.h"
#include "game/ui/GameBoard.h"
#include "game/ui/GameUIInterface.h"
#include "game/ui/LevelBoard.h"
#include "game/ui/LoadBoard.h"
#include "game/ui/MainBoard.h"
#include "game/ui/MenuPlay.h"
#include "game/ui/Modules.h"
#include "game/ui/ScreenFit.h"
#include "game/ui/ScreenLinks.h"
#include "game/ui/Switches.h"
#include "game/ui/TopBoard.h"
#include "game/ui/Widgets.h"
#include "game/ui/audio/InstallAudio.h"

namespace GameUI {

UI* UI::Ins = nullptr;

// The first instance wins: a later one switches its object off and leaves Ins and its own fields
// untouched. The modules are searched below this object, so they have to exist before this
// component is added.
void UI::Awake() {
  if (Ins && Ins != this) {
    engine::Log::Error("Client has been created mutiple times!");
    gameObject().SetActive(false);
    return;
  }
  Ins = this;
  if (!gameObject().parent()) engine().DontDestroyOnLoad(&gameObject());
  menu = gameObject().GetComponentInChildren<ModMenu>(true);
  tip = gameObject().GetComponentInChildren<ModTip>(true);
  load = gameObject().GetComponentInChildren<ModLoad>(true);
  uiInterface = gameObject().GetComponentInChildren<GameUIInterface>(true);
  Inited = true;
}

void UI::OnDestroy() {
  // A duplicate being destroyed must not clear the pointer to the working instance.
  if (Ins == this) Ins = nullptr;
}

namespace {

using engine::GameObject;
using engine::TemplateProps;
using engine::Vec2;
using engine::Vec3;

// A single number fills all three axes: 1.1 gives {1.1, 1.1, 1.1}. [0.9, 0.8] takes z from def,
// and any other shape, or an item that is not a number, warns and returns def whole.
Vec3 Vec3Prop(TemplateProps& p, std::string_view key, Vec3 def) {
  if (!p.Has(key)) return def;
  const engine::JsonValue& v = p.Get(key);
  if (v.isNumber()) return {v.Float(), v.Float(), v.Float()};
  if (v.isArray() && (v.size() == 2 || v.size() == 3)) {
    bool numbers = true;
    for (const engine::JsonValue& c : v.items()) numbers = numbers && c.isNumber();
    if (numbers) return {v[0].Float(), v[1].Float(), v.size() == 3 ? v[2].Float() : def.z};
  }
  p.Warn("property \"" + std::string(key) + "\" must be a number or [x, y(, z)]");
  return def;
}

void RefObject(TemplateProps& p, std::string_view key, engine::Ref<GameObject>& field) {
  p.Reference(key, [&field](GameObject& o) {
    field = &o;
    return true;
  });
}

// A node without a T leaves field null and returns false, so the reference counts as unresolved.
template <class T>
void RefComponent(TemplateProps& p, std::string_view key, engine::Ref<T>& field) {
  p.Reference(key, [&field](GameObject& o) {
    T* c = o.GetComponent<T>();
    field = c;
    return c != nullptr;
  });
}

// A list of paths relative to the component's node, resolved once the whole tree exists.
void RefList(TemplateProps& p, std::string_view key, std::vector<engine::Ref<GameObject>>& field) {
  if (!p.Has(key)) return;
  const engine::JsonValue& v = p.Get(key);
  if (!v.isArray()) {
    p.Warn("property \"" + std::string(key) + "\" must be a list of paths");
    return;
  }
  std::vector<std::string> paths;
  for (const engine::JsonValue& item : v.items()) {
    if (item.isString()) paths.push_back(item.String());
  }
  // node, paths and name are captured by value, since this call has ended when the callback runs;
  // field refers to the component's own member.
  GameObject* node = &p.node();
  std::string name(key);
  p.Later([node, paths, &field, name] {
    field.clear();
    for (const std::string& path : paths) {
      // An empty path or "." means the component's own node. A path that is not found is logged
      // and left out, so the list can be shorter than the template's.
      GameObject* o = path.empty() || path == "." ? node : node->FindChild(path);
      if (o) {
        field.push_back(o);
      } else {
        engine::Log::Warning("template: \"" + name + "\": no node at \"" + path + "\" below \"" + node->name() + "\"");
      }
    }
  });
}

// The current value is passed as the default, so an absent property keeps what the component
// already has. The readers below follow the same rule.
void ReadPose(::UI::ButtonPose& c, TemplateProps& p) {
  RefObject(p, "tweenTarget", c.tweenTarget);
  c.duration = p.Float("duration", c.duration);
}

void RegisterComponents(engine::TemplateRegistry& r) {
  RegisterLampComponents(r);
  r.RegisterComponent<MenuBackBtn>("GameUI.MenuBackBtn", [](MenuBackBtn& c, TemplateProps& p) {
    c.destroy = p.Bool("destroy", c.destroy);
    c.dontRespondToEscapeKey = p.Bool("dontRespondToEscapeKey", c.dontRespondToEscapeKey);
  });
  r.RegisterComponent<::UI::MenuBackBtn>(
      "UI.MenuBackBtn", [](::UI::MenuBackBtn& c, TemplateProps& p) { c.destroy = p.Bool("destroy", c.destroy); });
  r.RegisterComponent<UIButtonScale>("GameUI.UIButtonScale", [](UIButtonScale& c, TemplateProps& p) {
    ReadPose(c, p);
    c.hover = Vec3Prop(p, "hover", c.hover);
    c.pressed = Vec3Prop(p, "pressed", c.pressed);
  });
  r.RegisterComponent<::UI::UIButtonScale>("UI.UIButtonScale", [](::UI::UIButtonScale& c, TemplateProps& p) {
    ReadPose(c, p);
    c.hover = Vec3Prop(p, "hover", c.hover);
    c.pressed = Vec3Prop(p, "pressed", c.pressed);
  });
  r.RegisterComponent<::UI::UIButtonOffset>("UI.UIButtonOffset", [](::UI::UIButtonOffset& c, TemplateProps& p) {
    ReadPose(c, p);
    c.hover = Vec3Prop(p, "hover", c.hover);
    c.pressed = Vec3Prop(p, "pressed", c.pressed);
  });
  r.RegisterComponent<::UI::UIButtonRotation>("UI.UIButtonRotation", [](::UI::UIButtonRotation& c, TemplateProps& p) {
    ReadPose(c, p);
    c.hover = Vec3Prop(p, "hover", c.hover);
    c.pressed = Vec3Prop(p, "pressed", c.pressed);
  });
  r.RegisterComponent<::UI::UIButtonActivate>("UI.UIButtonActivate", [](::UI::UIButtonActivate& c, TemplateProps& p) {
    RefObject(p, "target", c.target);
    c.state = p.Bool("state", c.state);
  });
  r.RegisterComponent<::UI::UIFadeIn>("UI.UIFadeIn", [](::UI::UIFadeIn& c, TemplateProps& p) {
    c.onlyOnResume = p.Bool("onlyOnResume", c.onlyOnResume);
  });
  r.RegisterComponent<::UI::TweenOnUIShow>("UI.TweenOnUIShow");
  r.RegisterComponent<::UI::UITweener>("UI.UITweener", [](::UI::UITweener& c, TemplateProps& p) {
    using K = ::UI::UITweener::Kind;
    using S = ::UI::UITweener::Style;
    c.kind = p.Enum("kind", c.kind,
                    {{"Scale", K::Scale}, {"Position", K::Position}, {"Rotation", K::Rotation}, {"Alpha", K::Alpha}});
    c.style = p.Enum("style", c.style, {{"Once", S::Once}, {"Loop", S::Loop}, {"PingPong", S::PingPong}});
    c.from = Vec3Prop(p, "from", c.from);
    c.to = Vec3Prop(p, "to", c.to);
    c.duration = p.Float("duration", c.duration);
    c.delay = p.Float("delay", c.delay);
    // Read apart from the enums because the name goes through EaseFromName; an unknown name warns
    // and keeps the current ease.
    if (p.Has("ease")) {
      auto ease = engine::EaseFromName(p.String("ease"));
      if (ease) {
        c.ease = *ease;
      } else {
        p.Warn("property \"ease\" has an unknown value");
      }
    }
    c.ignoreTimeScale = p.Bool("ignoreTimeScale", c.ignoreTimeScale);
    c.playOnEnable = p.Bool("playOnEnable", c.playOnEnable);
  });
  r.RegisterComponent<::UI::TabBtn>("UI.TabBtn", [](::UI::TabBtn& c, TemplateProps& p) {
    RefObject(p, "activeNode", c.activeNode);
    RefObject(p, "disactiveNode", c.disactiveNode);
    RefList(p, "contents", c.contents);
    c.customArg = p.String("customArg", c.customArg);
  });
  r.RegisterComponent<::UI::SettingToggle>("UI.SettingToggle", [](::UI::SettingToggle& c, TemplateProps& p) {
    RefObject(p, "onNode", c.onNode);
    RefObject(p, "offNode", c.offNode);
  });
  r.RegisterComponent<::UI::ShowByFunc>("UI.ShowByFunc", [](::UI::ShowByFunc& c, TemplateProps& p) {
    std::string type = p.String("invokeType");
    if (p.Has("invokeTarget")) {
      // The component is looked up by its registered class name, so its RegisterQuery call has to
      // come before a template that names it is built. type is copied into the callback because it
      // is a local.
      p.Reference("invokeTarget", [&c, type](GameObject& o) {
        engine::Component* target = ::UI::ShowByFunc::FindRegistered(o, type);
        c.InvokeTarget = target;
        return target != nullptr;
      });
    }
    c.FuncName = p.String("funcName", c.FuncName);
    c.Show = p.Bool("show", c.Show);
    // Queued ahead of the Apply step, which with Targets still empty would switch the component's
    // own object instead.
    RefList(p, "targets", c.Targets);
    // Decided while the screen is still being built, so it never shows in the wrong state.
    p.Later([&c] { c.Apply(); });
  });
  r.RegisterComponent<::UI::MainBGManager>("UI.MainBGManager", [](::UI::MainBGManager& c, TemplateProps& p) {
    RefComponent(p, "flower", c.flower);
    RefComponent(p, "word", c.word);
    RefList(p, "hide", c.hide);
  });
  r.RegisterComponent<::UI::FullScreen>("UI.FullScreen", [](::UI::FullScreen& c, TemplateProps& p) {
    c.ExtendToTop = p.Bool("extendToTop", c.ExtendToTop);
    c.ExtendToBottom = p.Bool("extendToBottom", c.ExtendToBottom);
    c.ExtendToLeft = p.Bool("extendToLeft", c.ExtendToLeft);
    c.ExtendToRight = p.Bool("extendToRight", c.ExtendToRight);
  });
  r.RegisterComponent<ResidueMoves>("GameUI.ResidueMoves");
  r.RegisterComponent<GameClient::CommonRedPoint>(
      "GameClient.CommonRedPoint",
      [](GameClient::CommonRedPoint& c, TemplateProps& p) { RefObject(p, "goRedPoint", c.goRedPoint); });
}

// The queries ignore the screen instance and test at Apply time whether a link is set, so a link
// has to be installed before the screen is built for its button to show. The cast matters: Apply
// accepts only a bool, and a std::function inside the any would be refused.
void RegisterQueries() {
  ::UI::ShowByFunc::RegisterQuery<LevelBoard>(
      "LevelBoard", "HasSettings", [](LevelBoard&) { return std::any(static_cast<bool>(Links().MenuSettings)); });
  ::UI::ShowByFunc::RegisterQuery<LevelBoard>(
      "LevelBoard", "HasSign", [](LevelBoard&) { return std::any(static_cast<bool>(Links().DailySignDialog)); });
  ::UI::ShowByFunc::RegisterQuery<LevelBoard>(
      "LevelBoard", "HasLuckyTurn", [](LevelBoard&) { return std::any(static_cast<bool>(Links().LuckyTurnDialog)); });
  ::UI::ShowByFunc::RegisterQuery<GameBoard>("GameBoard", "HasPause",
                                             [](GameBoard&) { return std::any(static_cast<bool>(Links().MenuPause)); });
}

GameObject* Stretched(engine::Engine& engine, const std::string& name, GameObject* parent) {
  GameObject* o = engine::CreateUIObject(engine, name, parent);
  o->GetComponent<engine::RectTransform>()->Stretch();
  return o;
}

template <class Module>
Module* AddModule(engine::Engine& engine, const std::string& name, GameObject* parent, int order) {
  GameObject* o = Stretched(engine, name, parent);
  auto* canvas = o->AddComponent<engine::Canvas>();
  canvas->overrideSorting = true;
  canvas->sortingOrder = order;
  return o->AddComponent<Module>();
}

// Makes one border strip, without thickness and inactive until it is sized. The pivot lies on the
// outer side so that growth goes inward: for the top edge, anchors at y 1 and pivot y 1 let added
// height extend downwards.
engine::Ref<engine::RectTransform> AddEdge(engine::Engine& engine, const std::string& name, GameObject* root,
                                           Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot) {
  GameObject* o = engine::CreateUIObject(engine, name, root);
  auto* rt = o->GetComponent<engine::RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->pivot = pivot;
  rt->sizeDelta = {0, 0};
  rt->SetAnchoredPosition({0, 0});
  auto* canvas = o->AddComponent<engine::Canvas>();
  canvas->overrideSorting = true;
  canvas->sortingOrder = kEdgeOrder;
  auto* image = o->AddComponent<engine::Image>();
  image->color = engine::Color::Hex(0x1C3350);
  o->SetActive(false);
  return rt;
}

}  // namespace

namespace {

// probe is a behaviour name that fn is expected to register; finding it in a registry means fn has
// already run there.
struct Registrar {
  std::string probe;
  std::function<void(engine::TemplateRegistry&)> fn;
};

std::vector<Registrar>& Registrars() {
  static std::vector<Registrar> registrars;
  return registrars;
}

// fn must not call AddScreenRegistrar: its push_back can move the vector's storage while this loop
// runs.
void RunRegistrars(engine::TemplateRegistry& r) {
  for (Registrar& reg : Registrars()) {
    if (!r.HasBehaviour(reg.probe)) reg.fn(r);
  }
}

}  // namespace

// Only stores the registrar; it runs at the next RegisterScreens. A probe already stored keeps its
// first registrar, and the new one is dropped.
void AddScreenRegistrar(std::string probe, std::function<void(engine::TemplateRegistry&)> registrar) {
  for (const Registrar& reg : Registrars()) {
    if (reg.probe == probe) return;
  }
  Registrars().push_back({std::move(probe), std::move(registrar)});
}

void RegisterScreens(engine::TemplateRegistry& r) {
  // LevelBoard stands for the whole fixed set below. When it is present the set is not registered
  // twice, and only registrars whose probe is still absent run.
  if (r.HasBehaviour("LevelBoard")) {
    RunRegistrars(r);
    return;
  }
  r.RegisterBehaviour<ZynUI::UIBehaviour>("UIBehaviour");
  r.RegisterBehaviour<LoadBoard>("LoadBoard");
  r.RegisterBehaviour<MainBoard>("MainBoard");
  r.RegisterBehaviour<LevelBoard>("LevelBoard");
  r.RegisterBehaviour<LevelPoint>("LevelPoint");
  r.RegisterBehaviour<TopBoard>("TopBoard");
  r.RegisterBehaviour<MenuPlay>("MenuPlay");
  r.RegisterBehaviour<GameBoard>("GameBoard");
  r.RegisterBehaviour<PreTutorial>("PreTutorial");
  r.RegisterBehaviour<CommonTip>("CommonTip");
  r.RegisterBehaviour<WaitingDialog>("WaitingDialog");
  RegisterComponents(r);
  // Every screen's buttons click through the game's effects player.
  if (!r.HasComponentType("GameUI.AutoAudioBtn")) RegisterAudioComponents(r);
  RegisterQueries();
  RunRegistrars(r);
}

// Returns nullptr without a UISystem; otherwise returns the root, which is the switched-off
// duplicate when a UI already exists.
GameObject* AddUI(engine::Engine& engine) {
  auto* ui = engine.GetSystem<engine::UISystem>();
  if (!ui) {
    engine::Log::Error("AddUI: the engine has no interface system");
    return nullptr;
  }
  engine::TemplateRegistry& templates = ui->templates();
  RegisterScreens(templates);
  // The map reads level files before any level scene is built (the start dialog's pets, the check
  // that a level loads), so they are found from the start.
  if (LevelData::ResourceRoot().empty()) {
    auto* platform = engine.GetSystem<engine::Platform>();
    if (platform) LevelData::SetResourceRoot(platform->paths().ResourcesDir());
  }
  templates.SetTextLookup([](const std::string& key) { return ZynPlugin::Localization::LocalizedUtil::t(key); });

  GameObject* root = engine::CreateUIObject(engine, "UI", nullptr);
  // Tested before canvases and modules are made, so a second call adds one inactive object rather
  // than another set of layers. The registrations above still take effect.
  if (UI::Ins) {
    root->AddComponent<UI>();  // logs and stays inactive
    return root;
  }
  auto* canvas = root->AddComponent<engine::Canvas>();
  auto* scaler = root->AddComponent<engine::CanvasScaler>();
  scaler->referenceResolution = {1080, 1920};
  scaler->screenMatchMode = engine::CanvasScaler::ScreenMatchMode::Expand;

  GameObject* gameArea = engine::CreateUIObject(engine, "GameArea", root);
  GameObject* safeArea = engine::CreateUIObject(engine, "SafeArea", gameArea);
  AddModule<ModMenu>(engine, "Menu", safeArea, kMenuOrder);
  // A different class with the same short name. UI::Awake looks up GameUI::ModMenu, so UI::menu is
  // the module on "Menu", not this one.
  AddModule<::UI::ModMenu>(engine, "Menu2", safeArea, kSharedMenuOrder);
  AddModule<ModLoad>(engine, "Load", safeArea, kLoadOrder);
  AddModule<ModTip>(engine, "Tip", safeArea, kTipOrder);

  GameObject* blackObject = Stretched(engine, "Black", safeArea);
  auto* blackCanvas = blackObject->AddComponent<engine::Canvas>();
  blackCanvas->overrideSorting = true;
  blackCanvas->sortingOrder = kBlackOrder;
  GameObject* overlay = Stretched(engine, "Overlay", blackObject);
  overlay->AddComponent<engine::Image>()->color = engine::Color::Black();
  auto* group = overlay->AddComponent<engine::CanvasGroup>();
  // Only the child is switched off; Black sits on its parent, which stays active, so the component
  // is not disabled with the picture.
  overlay->SetActive(false);
  blackObject->AddComponent<::UI::Black>()->CanvasGroup = group;

  auto* fit = root->AddComponent<::UI::ScreenFit>();
  fit->Canvas = canvas;
  fit->GameArea = gameArea->GetComponent<engine::RectTransform>();
  fit->SafeArea = safeArea->GetComponent<engine::RectTransform>();
  // The edges hang on root rather than on the safe area, so each lies along a side of the full
  // canvas: anchors {0, 1} to {1, 1} span the top.
  fit->TopEdge = AddEdge(engine, "TopEdge", root, {0, 1}, {1, 1}, {0.5f, 1});
  fit->BottomEdge = AddEdge(engine, "BottomEdge", root, {0, 0}, {1, 0}, {0.5f, 0});
  fit->LeftEdge = AddEdge(engine, "LeftEdge", root, {0, 0}, {0, 1}, {0, 0.5f});
  fit->RightEdge = AddEdge(engine, "RightEdge", root, {1, 0}, {1, 1}, {1, 0.5f});
  // Laid out at once, so the first screens are built in the right area.
  fit->Refresh();

  engine::CreateUIObject(engine, "Interface", root)->AddComponent<GameUIInterface>();
  root->AddComponent<LevelCounter>();
  root->AddComponent<InitScript>();
  // Last of the components, so that UI::Awake finds the modules and GameUIInterface below root.
  root->AddComponent<UI>();

  // Set only for the working UI, as the duplicate has returned earlier. The lambdas capture
  // nothing and read ModLoad::Ins when called, so they hold no pointers into this tree.
  GameClient::StartUpHooks& hooks = GameClient::Client::Hooks();
  hooks.showLoadBoard = [] { LoadBoard::Show(); };
  hooks.onReady = [] {
    // The load screen is closed before the title opens; a load module that is missing or empty is
    // passed over, so MainBoard is shown either way.
    if (ModLoad::Ins && !ModLoad::Ins->Empty()) ModLoad::Ins->Back(true);
    MainBoard::Show();
  };
  return root;
}

}  // namespace GameUI
