/*
 * Turns toggle changes, registered queries and cover events into active flags and colours of scene
 * objects. Tabs and setting toggles subscribe in Awake and then follow their toggle, while a query
 * switch acts only when Apply is called and needs its query registered by then. SetShown skips
 * null references, so a node may be left unassigned.
 */
#include "game/ui/Switches.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace UI {

namespace {

void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

}  // namespace

void TabBtn::Awake() {
  if (!_toggle) _toggle = GetComponent<engine::Toggle>();
  if (_toggle) {
    engine::Ref<TabBtn> self = this;
    _toggle->onValueChanged.AddListener([self](bool on) {
      if (self) self->OnToggleOn(on);
    });
  }
}

void TabBtn::SetActive(bool active) {
  if (active && _toggle) _toggle->SetIsOn(true);
}

void TabBtn::OnToggleOn(bool active) {
  // Turning off is ignored here, since a tab is deactivated by the sibling that takes over;
  // isActived keeps a repeated on from raising the event again.
  if (active && !isActived) HandleData(true);
}

void TabBtn::HandleData(bool active) {
  SetShown(activeNode, active);
  SetShown(disactiveNode, !active);
  isActived = active;
  if (active) {
    engine::GameObject* row = _toggle ? _toggle->gameObject().parent() : nullptr;
    if (row) {
      // A copy of the list, because HandleData(false) raises onActiveChange and a listener may
      // change the row during the loop. The call with false skips this branch, so it does not
      // recurse.
      std::vector<engine::GameObject*> siblings = row->children();
      for (engine::GameObject* sibling : siblings) {
        if (sibling == &gameObject() || !sibling->activeInHierarchy()) continue;
        if (auto* other = sibling->GetComponent<TabBtn>(); other && other != this) other->HandleData(false);
      }
    }
  }
  // After the siblings, so a content node shared by two tabs is hidden by the old one first and
  // ends up shown.
  for (const auto& content : contents) SetShown(content, active);
  onActiveChange.Invoke(active, customArg);
}

void SettingToggle::Awake() {
  if (!_toggle) _toggle = GetComponent<engine::Toggle>();
  if (_toggle) {
    engine::Ref<SettingToggle> self = this;
    _toggle->onValueChanged.AddListener([self](bool) {
      if (self) self->Refresh();
    });
  }
  Refresh();
}

void SettingToggle::Refresh() {
  bool on = _toggle && _toggle->isOn();
  SetShown(onNode, on);
  SetShown(offNode, !on);
}

ShowByFunc::Registry& ShowByFunc::Reg() {
  static Registry registry;
  return registry;
}

engine::Component* ShowByFunc::FindRegistered(engine::GameObject& object, const std::string& typeName) {
  auto it = Reg().finders.find(typeName);
  return it == Reg().finders.end() ? nullptr : it->second(object);
}

void ShowByFunc::Apply() {
  if (!InvokeTarget || FuncName.empty()) return;
  engine::Component& target = *InvokeTarget;
  // typeid of the reference gives the object's runtime class, so a class derived from a registered
  // one does not find its queries.
  std::type_index type(typeid(target));
  auto name = Reg().names.find(type);
  std::string typeName = name != Reg().names.end() ? name->second : type.name();
  auto query = Reg().queries.find({type, FuncName});
  if (query == Reg().queries.end()) {
    engine::Log::Error("ShowByFunc: " + typeName + "." + FuncName + " not found!");
    return;
  }
  std::any result = query->second(target);
  // The pointer form gives nullptr instead of throwing, and it matches exactly bool: an int 1 is
  // reported as an error.
  const bool* value = std::any_cast<bool>(&result);
  if (!value) {
    engine::Log::Error("ShowByFunc: " + typeName + "." + FuncName + " should return bool!");
    return;
  }
  bool shown = Show ? *value : !*value;
  if (Targets.empty()) {
    gameObject().SetActive(shown);
  } else {
    for (const auto& t : Targets) SetShown(t, shown);
  }
}

void MainBGManager::OnCovered() {
  const engine::Color dim = engine::Color::White().WithAlpha(0.58f);
  if (flower) flower->color = dim;
  if (word) word->color = dim;
  for (const auto& h : hide) SetShown(h, false);
}

void MainBGManager::OnResumed() {
  if (flower) flower->color = engine::Color::White();
  if (word) word->color = engine::Color::White();
  for (const auto& h : hide) SetShown(h, true);
}

void MainBGManager::OnUIPause(bool cover) {
  // A pause without cover leaves the background as it is.
  if (cover) OnCovered();
}

void MainBGManager::OnUIResume(bool fromCover) {
  if (fromCover) OnResumed();
}

}  // namespace UI
