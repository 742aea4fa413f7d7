#pragma once
// A stack of pages of screen groups, over a pool of instances.
//
// Cover hides the top page (its instances go inactive) and starts a new page; Overlay adds a group on
// top of the current page, which stays visible below. Back removes the top group (and its page when
// that becomes empty) and tells what is revealed. With CreateCanvasPerObject every visible instance gets
// its own canvas, sorted CanvasSortOffset orders apart above ThisCanvas, later ones on top.
//
// Groups are handed out as shared pointers: a caller may keep one (LoadBoard.Group) after it left the
// stack; it then simply no longer matches anything.

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/ui/stack/UIBehaviour.h"
#include "game/ui/stack/UIPool.h"

namespace engine {
class Canvas;
}

namespace ZynUI {

class UIStack;

struct UIItem {
  UITemplatePtr Prefab;
  engine::Ref<engine::GameObject> Instance;
  engine::Ref<engine::Canvas> InstanceCanvas;
  // The stack behaviours on the instance when the item was made, in component order. Each is kept
  // with its component's handle so a behaviour removed meanwhile is skipped.
  std::vector<std::pair<engine::Ref<engine::Component>, IUIStackBehaviour*>> UiStackBehaviours;

  // Calls fn on every stack behaviour that still exists.
  template <class Fn>
  void ForEachBehaviour(Fn&& fn) const {
    for (const auto& [component, behaviour] : UiStackBehaviours) {
      if (component) fn(*behaviour);
    }
  }
};

struct UIGroup {
  std::vector<UIItem> Items;
  engine::Ref<engine::GameObject> Container;
  UIStack* Stack = nullptr;

  // OnUIShow(args), then OnUIShowArgs(args...) where declared, on every behaviour of every live item.
  void SendEnterStack(const UIArgs& args) const;
};

using UIGroupPtr = std::shared_ptr<UIGroup>;

struct UIPage {
  std::vector<UIGroupPtr> Groups;  // bottom first
};

class UIStack : public UIPool {
 public:
  bool CreateGroupGameObject = true;
  bool CreateCanvasPerObject = true;
  int CanvasSortOffset = 20;
  // The base sorting layer and order; the canvas at or above this object when left empty.
  engine::Ref<engine::Canvas> ThisCanvas;
  std::vector<UIPage> Pages;  // bottom page first

  // Pauses the top page as covered (OnUIPause(true)) and deactivates it, then pushes a page holding a
  // group of the templates (null ones skipped), re-sorts and shows the group with args. destroyBefore is
  // accepted and ignored. With no template that can be built nothing changes and nullptr is returned.
  UIGroupPtr Cover(const std::vector<UITemplatePtr>& templates, bool destroyBefore = false, const UIArgs& args = {});
  // Adds a group to the top page (making a page when there is none); the group below gets
  // OnUIPause(false). nullptr, and no change, when no template can be built.
  UIGroupPtr Overlay(const std::vector<UITemplatePtr>& templates, const UIArgs& args = {});
  // Closes the top group (OnUIClose, instances despawned: destroyed with destroy, else pooled) and
  // resumes what is revealed. Logs "没有任何界面可以回退" on an empty stack.
  void Back(bool destroy);
  // Closes groups from the top, as Back does, until `group` is the top group, then resumes what is
  // revealed (the whole uncovered page when pages were popped). Logs "fail" on an empty stack; a group
  // that is not on the stack is logged and changes nothing.
  void BackTo(const UIGroupPtr& group, bool destroy);
  // Gives every active instance of the top page its sorting order (with CreateCanvasPerObject).
  void UpdateCanvasOrder();

  // The top group, or nullptr.
  UIGroupPtr TopGroup() const;
  // The group is on the stack (on any page).
  bool Contains(const UIGroupPtr& group) const;
  bool Empty() const { return Pages.empty(); }

 protected:
  void Awake() override;
  virtual void OnUIGroupCreated(UIGroup& /*group*/) {}

 private:
  // nullptr when no template could be spawned.
  UIGroupPtr MakeGroup(const std::vector<UITemplatePtr>& templates);
  // Takes the top group off the top page and closes it; pops the page when it became empty.
  // True when a page was popped.
  bool RemoveTopGroup(bool destroy);
  void SetPageActive(const UIPage& page, bool active);
  static void PausePage(const UIPage& page, bool cover);
  static void ResumePage(const UIPage& page, bool fromCover);
  static void PauseGroup(const UIGroup& group, bool cover);
  static void ResumeGroup(const UIGroup& group, bool fromCover);
};

}  // namespace ZynUI
