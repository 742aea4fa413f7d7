#pragma once
// Components that show and hide parts of a screen: tab buttons, setting toggles, show-by-query
// switches, and the title background dimmer.

#include <any>
#include <functional>
#include <map>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/canvas/Events.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/Selectable.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/ui/stack/UIBehaviour.h"

namespace UI {

// Raised with (active, customArg).
using TabBtnEvent = engine::UIEvent<bool, std::string>;

// One tab of a row of sibling tabs: turning its toggle on activates it and deactivates its siblings.
class TabBtn : public engine::Component {
 public:
  engine::Ref<engine::Toggle> _toggle;
  engine::Ref<engine::GameObject> activeNode;
  engine::Ref<engine::GameObject> disactiveNode;
  std::vector<engine::Ref<engine::GameObject>> contents;
  TabBtnEvent onActiveChange;
  std::string customArg;
  bool isActived = false;

  // true turns the toggle on (reaching OnToggleOn when it changes); false does nothing.
  void SetActive(bool active);
  // Only a change to active: HandleData(true).
  void OnToggleOn(bool active);
  // Shows the faces and contents for the state; when active, the active sibling tabs are deactivated.
  void HandleData(bool active);

 protected:
  void Awake() override;
};

// Shows onNode while its toggle is on and offNode while it is off.
class SettingToggle : public engine::Component {
 public:
  engine::Ref<engine::GameObject> onNode;
  engine::Ref<engine::GameObject> offNode;
  engine::Ref<engine::Toggle> _toggle;

  void Refresh();

 protected:
  void Awake() override;
};

// Shows or hides objects by a named boolean query of a component (or its negation with Show false).
// Queries come from a registry, by the target's class and the query's name.
class ShowByFunc : public engine::Component {
 public:
  using Query = std::function<std::any(engine::Component& target)>;

  engine::Ref<engine::Component> InvokeTarget;
  std::string FuncName;
  bool Show = true;
  // Empty: the component's own object.
  std::vector<engine::Ref<engine::GameObject>> Targets;

  // Names class T for messages and for templates ("invokeType"), and adds its query funcName.
  template <class T>
  static void RegisterQuery(std::string typeName, std::string funcName, std::function<std::any(T&)> query) {
    Registry& r = Reg();
    r.names[std::type_index(typeid(T))] = typeName;
    r.finders[typeName] = [](engine::GameObject& o) -> engine::Component* { return o.GetComponent<T>(); };
    r.queries[{std::type_index(typeid(T)), std::move(funcName)}] = [query = std::move(query)](engine::Component& c) {
      return query(static_cast<T&>(c));
    };
  }
  // The registered component of that class name on the object; nullptr when none.
  static engine::Component* FindRegistered(engine::GameObject& object, const std::string& typeName);

  // Evaluates the query once (templates do it while the screen is built, before it shows; code that
  // adds the component calls it). Nothing without a target and a name; logs "ShowByFunc: {type}.{name}
  // not found!" or "... should return bool!" and changes nothing.
  void Apply();

 private:
  struct Registry {
    std::map<std::type_index, std::string> names;
    std::map<std::string, std::function<engine::Component*(engine::GameObject&)>> finders;
    std::map<std::pair<std::type_index, std::string>, Query> queries;
  };
  static Registry& Reg();
};

// Dims the title background while the title screen is covered: flower and word tinted white at 0.58
// opacity and the hide objects hidden; back to plain white and shown when it is uncovered.
class MainBGManager : public ZynUI::UIBehaviour {
 public:
  engine::Ref<engine::Graphic> flower;
  engine::Ref<engine::Graphic> word;
  std::vector<engine::Ref<engine::GameObject>> hide;

  void OnCovered();
  void OnResumed();

  void OnUIPause(bool cover) override;
  void OnUIResume(bool fromCover) override;
};

}  // namespace UI
