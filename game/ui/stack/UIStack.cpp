/*
 * Keeps the pages of screen groups and tells the screens when they are shown, covered, revealed
 * and closed. Opening pauses what lies below, spawns a group from the pool, puts it on the stack,
 * sorts the canvases and then sends the show callbacks. Closing runs through RemoveTopGroup, after
 * which the caller resumes what came to light. Callbacks run inside these operations, so the stack
 * is brought up to date before screens are shown or closed.
 */
#include "game/ui/stack/UIStack.h"

#include <algorithm>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace ZynUI {

namespace {

// Ins is set before OnUIShow, so code called from there can already reach the screen through it.
// The typed arguments follow last.
void SendShow(IUIStackBehaviour& b, const UIArgs& args) {
  if (auto* single = dynamic_cast<detail::SingleInstanceHook*>(&b)) single->SingleInstanceShown(true);
  b.OnUIShow(args);
  if (auto* typed = dynamic_cast<IUIShowArgs*>(&b)) typed->InvokeShowArgs(args);
}

// Ins is cleared after OnUIClose, so the screen can still be found through it during its own
// closing.
void SendClose(IUIStackBehaviour& b) {
  b.OnUIClose();
  if (auto* single = dynamic_cast<detail::SingleInstanceHook*>(&b)) single->SingleInstanceShown(false);
}

}  // namespace

void UIGroup::SendEnterStack(const UIArgs& args) const {
  for (const UIItem& item : Items) {
    if (!item.Instance) continue;
    item.ForEachBehaviour([&](IUIStackBehaviour& b) { SendShow(b, args); });
  }
}

void UIStack::Awake() {
  if (!ThisCanvas) ThisCanvas = gameObject().GetComponentInParent<engine::Canvas>();
}

UIGroupPtr UIStack::TopGroup() const {
  if (Pages.empty() || Pages.back().Groups.empty()) return nullptr;
  return Pages.back().Groups.back();
}

bool UIStack::Contains(const UIGroupPtr& group) const {
  return group && std::any_of(Pages.begin(), Pages.end(), [&](const UIPage& page) {
           return std::find(page.Groups.begin(), page.Groups.end(), group) != page.Groups.end();
         });
}

// Builds a group without putting it on the stack; the caller does that. Templates that are null or
// cannot be built are left out, and the result is nullptr only when nothing remains.
UIGroupPtr UIStack::MakeGroup(const std::vector<UITemplatePtr>& templates) {
  auto group = std::make_shared<UIGroup>();
  group->Stack = this;
  engine::GameObject* container = nullptr;
  if (CreateGroupGameObject) {
    container = engine::CreateUIObject(engine(), "Group", &gameObject());
    auto* rt = container->GetComponent<engine::RectTransform>();
    // Anchors in opposite corners with a zero size delta make the container fill its parent.
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->pivot = {0.5f, 0.5f};
    rt->sizeDelta = {0, 0};
    rt->SetAnchoredPosition({0, 0});
    group->Container = container;
  }
  for (const UITemplatePtr& prefab : templates) {
    if (!prefab) continue;
    engine::GameObject* instance = Spawn(prefab);
    if (!instance) continue;
    if (container) instance->SetParent(container, false);
    UIItem item;
    item.Prefab = prefab;
    item.Instance = instance;
    if (CreateCanvasPerObject) {
      // Its own canvas lets the instance sort on its own; the interface routes input through every
      // canvas, so no separate raycaster is needed.
      auto* canvas = instance->GetComponent<engine::Canvas>();
      if (!canvas) canvas = instance->AddComponent<engine::Canvas>();
      item.InstanceCanvas = canvas;
    }
    for (const auto& c : instance->components()) {
      if (auto* b = dynamic_cast<IUIStackBehaviour*>(c.get())) item.UiStackBehaviours.emplace_back(c.get(), b);
    }
    group->Items.push_back(std::move(item));
  }
  if (group->Items.empty()) {
    engine::Log::Error("UIStack: no screen of the group could be built");
    // The container was made before any instance, so it has to go when the group stays empty.
    if (container) engine().Destroy(container);
    return nullptr;
  }
  OnUIGroupCreated(*group);
  return group;
}

UIGroupPtr UIStack::Cover(const std::vector<UITemplatePtr>& templates, bool /*destroyBefore*/, const UIArgs& args) {
  if (std::none_of(templates.begin(), templates.end(), [](const UITemplatePtr& t) { return t != nullptr; })) {
    engine::Log::Error("UIStack: nothing to cover with");
    return nullptr;
  }
  if (!Pages.empty()) {
    // The screens hear of the pause while their objects are still active.
    PausePage(Pages.back(), true);
    SetPageActive(Pages.back(), false);
  }
  // The page stays empty until its group is built, so TopGroup() is nullptr during the OnUISpawned
  // callbacks.
  Pages.push_back({});
  UIGroupPtr group = MakeGroup(templates);
  if (!group) {
    // No instance could be built: the covered page comes back as it was.
    Pages.pop_back();
    if (!Pages.empty()) {
      SetPageActive(Pages.back(), true);
      ResumePage(Pages.back(), true);
    }
    return nullptr;
  }
  Pages.back().Groups.push_back(group);
  UpdateCanvasOrder();
  // Shown last, so a screen opened from OnUIShow lands above this group.
  group->SendEnterStack(args);
  return group;
}

UIGroupPtr UIStack::Overlay(const std::vector<UITemplatePtr>& templates, const UIArgs& args) {
  if (std::none_of(templates.begin(), templates.end(), [](const UITemplatePtr& t) { return t != nullptr; })) {
    engine::Log::Error("UIStack: nothing to overlay with");
    return nullptr;
  }
  // Remembered so that a failed build removes the page it added and leaves an older one alone.
  bool madePage = Pages.empty();
  if (madePage) Pages.push_back({});
  UIGroupPtr below = Pages.back().Groups.empty() ? nullptr : Pages.back().Groups.back();
  // One group is enough here: those further down were paused when they were overlaid themselves.
  if (below) PauseGroup(*below, false);
  UIGroupPtr group = MakeGroup(templates);
  if (!group) {
    if (madePage) Pages.pop_back();
    if (below) ResumeGroup(*below, false);
    return nullptr;
  }
  Pages.back().Groups.push_back(group);
  UpdateCanvasOrder();
  group->SendEnterStack(args);
  return group;
}

// Needs a non-empty stack. It resumes nothing, since BackTo may call it several times and the
// revealed screens should hear of it once.
bool UIStack::RemoveTopGroup(bool destroy) {
  UIPage& page = Pages.back();
  UIGroupPtr group = page.Groups.empty() ? nullptr : page.Groups.back();
  if (group) page.Groups.pop_back();
  bool popped = false;
  if (page.Groups.empty()) {
    Pages.pop_back();
    popped = true;
  }
  // The group is off the stack before its screens hear of it, so a callback that opens or closes
  // screens sees the stack as it now is.
  if (group) {
    // All screens of the group hear OnUIClose before the first of them is despawned.
    for (const UIItem& item : group->Items) {
      if (item.Instance) item.ForEachBehaviour([](IUIStackBehaviour& b) { SendClose(b); });
    }
    for (const UIItem& item : group->Items) {
      if (item.Instance) Despawn(item.Instance.get(), destroy);
    }
    // Pooled instances were moved back under the pool's object by Despawn, so they do not go down
    // with the container.
    if (group->Container) engine().Destroy(group->Container.get());
  }
  return popped;
}

void UIStack::Back(bool destroy) {
  if (Pages.empty()) {
    engine::Log::Error("没有任何界面可以回退");
    return;
  }
  bool popped = RemoveTopGroup(destroy);
  // A popped page uncovers a whole page that was inactive; otherwise the page was visible all
  // along and just the group now on top resumes.
  if (popped) {
    if (!Pages.empty()) {
      SetPageActive(Pages.back(), true);
      ResumePage(Pages.back(), true);
    }
  } else if (!Pages.back().Groups.empty()) {
    ResumeGroup(*Pages.back().Groups.back(), false);
  }
  UpdateCanvasOrder();
}

void UIStack::BackTo(const UIGroupPtr& group, bool destroy) {
  if (Pages.empty()) {
    engine::Log::Error("fail");
    return;
  }
  if (!group || !Contains(group)) {
    engine::Log::Error("UIStack: BackTo a group that is not on the stack");
    return;
  }
  bool anyPopped = false;
  bool anyRemoved = false;
  while (!Pages.empty() && TopGroup() != group) {
    // The call stands first in the expression because a true anyPopped on the left would skip it,
    // and the loop would not advance.
    anyPopped = RemoveTopGroup(destroy) || anyPopped;
    anyRemoved = true;
  }
  if (anyRemoved && !Pages.empty()) {
    // With pages [A, B] and [C], BackTo(A) closes C and B. Since a page was popped, A's page is
    // activated and resumed as uncovered. With the single page [A, B], A just gets
    // OnUIResume(false).
    if (anyPopped) {
      SetPageActive(Pages.back(), true);
      ResumePage(Pages.back(), true);
    } else {
      ResumeGroup(*group, false);
    }
  }
  UpdateCanvasOrder();
}

void UIStack::UpdateCanvasOrder() {
  if (!CreateCanvasPerObject || Pages.empty()) return;
  engine::Canvas* base = ThisCanvas.get();
  int baseOrder = base ? base->EffectiveSortingOrder() : 0;
  std::string layer = base ? base->sortingLayerName : "Default";
  int k = 0;
  // The count runs on across groups: with base order 0 and an offset of 20, three active instances
  // get 0, 20 and 40. Inactive ones use up no step.
  for (const UIGroupPtr& group : Pages.back().Groups) {
    for (const UIItem& item : group->Items) {
      if (!item.Instance || !item.Instance->activeSelf() || !item.InstanceCanvas) continue;
      engine::Canvas& canvas = *item.InstanceCanvas;
      canvas.overrideSorting = true;
      canvas.sortingLayerName = layer;
      canvas.sortingOrder = baseOrder + CanvasSortOffset * k;
      ++k;
    }
  }
}

void UIStack::SetPageActive(const UIPage& page, bool active) {
  for (const UIGroupPtr& group : page.Groups) {
    for (const UIItem& item : group->Items) {
      if (item.Instance) item.Instance->SetActive(active);
    }
  }
}

void UIStack::PausePage(const UIPage& page, bool cover) {
  for (const UIGroupPtr& group : page.Groups) PauseGroup(*group, cover);
}

void UIStack::ResumePage(const UIPage& page, bool fromCover) {
  for (const UIGroupPtr& group : page.Groups) ResumeGroup(*group, fromCover);
}

void UIStack::PauseGroup(const UIGroup& group, bool cover) {
  for (const UIItem& item : group.Items) {
    if (item.Instance) item.ForEachBehaviour([cover](IUIStackBehaviour& b) { b.OnUIPause(cover); });
  }
}

void UIStack::ResumeGroup(const UIGroup& group, bool fromCover) {
  for (const UIItem& item : group.Items) {
    if (item.Instance) item.ForEachBehaviour([fromCover](IUIStackBehaviour& b) { b.OnUIResume(fromCover); });
  }
}

}  // namespace ZynUI
