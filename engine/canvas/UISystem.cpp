/*
 * Turns the canvas tree into drawing and input events. Layout runs first, then a depth-first walk
 * flattens the active objects into sorted batches of items; drawing reads that list forwards and
 * hit testing reads it backwards, so what is painted last is hit first. BeginFrame does layout,
 * collection, pointers and the back key in that order, and the overlay callback lays out and
 * collects again when it draws. Event handlers may destroy objects, so the pointer state keeps
 * Refs between frames.
 */
#include "engine/canvas/UISystem.h"

#include <algorithm>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/Layout.h"
#include "engine/canvas/RectTransform.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

// Finds handlers by casting from Component to the interface H, so a component takes part in an
// event just by inheriting its interface.
template <class H>
bool HasHandler(const GameObject& o) {
  for (const auto& c : o.components()) {
    if (c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return true;
  }
  return false;
}

// The nearest object, from start up through its parents, with an active handler of kind H.
template <class H>
GameObject* FindUp(GameObject* start) {
  for (GameObject* o = start; o; o = o->parent()) {
    if (HasHandler<H>(*o)) return o;
  }
  return nullptr;
}

// Calls fn on every active handler of kind H on the object; handlers may destroy or change anything.
template <class H, class Fn>
void Execute(GameObject* o, const char* hook, Fn&& fn) {
  if (!o || o->isDestroying()) return;
  // Targets are gathered before the first call, because a handler that adds or removes components
  // would disturb a loop over components().
  std::vector<Ref<Component>> targets;
  for (const auto& c : o->components()) {
    if (c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) targets.emplace_back(c.get());
  }
  for (const Ref<Component>& ref : targets) {
    Component* c = ref.get();
    // An earlier handler in this loop may have destroyed or disabled this one, so it is tested
    // again right before its call.
    if (!c || !c->isActiveAndEnabled()) continue;
    Engine::Guard(*c, hook, [&] { fn(*dynamic_cast<H*>(c)); });
  }
}

// Overlap of two rectangles. Disjoint ones give size zero, not a negative size: x spans 0 to 10
// and 20 to 30 give x0 = 20, x1 = 10 and width 0.
Rect Intersect(Rect a, Rect b) {
  float x0 = std::max(a.x, b.x);
  float y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.w, b.x + b.w);
  float y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

}  // namespace

UISystem::UISystem() = default;

// The Renderer was added before this system, so it is still alive here.
UISystem::~UISystem() {
  // The overlay's callback captures this, so it must not outlive the system.
  if (renderer_ && overlayId_) renderer_->RemoveOverlay(overlayId_);
}

// Adds the draw overlay once. An overlayId_ of 0 means it is not there yet, so while there is no
// Renderer each later call tries again.
void UISystem::EnsureOverlay(Engine& engine) {
  if (overlayId_) return;
  renderer_ = engine.GetSystem<Renderer>();
  if (!renderer_) return;
  overlayId_ = renderer_->AddOverlay(kOverlayOrder, [this](Renderer& r) { DrawCanvases(r); });
}

// A second registration changes nothing. The list keeps registration order, which decides between
// root canvases of equal layer and sorting order.
void UISystem::RegisterCanvas(Canvas& canvas) {
  if (std::find(canvases_.begin(), canvases_.end(), &canvas) == canvases_.end()) canvases_.push_back(&canvas);
  EnsureOverlay(canvas.engine());
}

void UISystem::UnregisterCanvas(Canvas& canvas) { std::erase(canvases_, &canvas); }

// canvases_ holds bare pointers, so a canvas has to leave it when its component is removed.
void UISystem::ComponentRemoved(Component& component) {
  if (auto* c = detail::ComponentAs<Canvas>(&component)) UnregisterCanvas(*c);
}


void UISystem::SyncRootCanvases() {
  for (Canvas* c : canvases_) {
    if (!c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
    // Keep the Transform in step with the screen, so world positions of interface objects are pixels.
    Transform& t = c->transform();
    // One canvas unit covers s pixels, and the canvas sits at the middle of the screen: (960, 540)
    // when the screen is 1920 by 1080.
    float s = c->ScaleFactor();
    Vec2 center = c->ScreenSize() * 0.5f;
    t.SetLocalScale(Vec3{s, s, 1});
    t.SetLocalRotation(0);
    Vec3 p = t.position();
    if (p.x != center.x || p.y != center.y) t.SetPosition({center.x, center.y, p.z});
  }
}

// Bottom-up half of the layout. An object that is inactive or has no RectTransform ends the
// descent, so nothing below it is fitted.
void UISystem::LayoutTree(GameObject& object) {
  if (!object.activeSelf() || !object.GetComponent<RectTransform>()) return;
  // Children are fitted before their parents measure them; then groups place children top-down.
  std::vector<GameObject*> kids = object.children();
  for (GameObject* child : kids) LayoutTree(*child);
  if (auto* f = object.GetComponent<ContentSizeFitter>(); f && f->enabled()) f->Fit();
}

// Fits sizes from the leaves up, then arranges groups from the roots down. The passes run in this
// order so that groups place children whose fitted sizes are already set.
void UISystem::UpdateLayout() {
  SyncRootCanvases();
  std::vector<Canvas*> roots;
  for (Canvas* c : canvases_) {
    if (c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
  }
  for (Canvas* c : roots) LayoutTree(c->gameObject());
  // Groups, parents first.
  std::vector<GameObject*> stack;
  for (Canvas* c : roots) stack.push_back(&c->gameObject());
  // An object is arranged before its children are pushed, so a parent has placed a child by the
  // time the child's own group runs. Siblings come off the stack last first, which keeps the
  // parent-first rule.
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    if (!o->activeSelf() || !o->GetComponent<RectTransform>()) continue;
    for (LayoutGroup* g : o->GetComponents<LayoutGroup>()) {
      if (g->enabled()) g->Arrange();
    }
    for (GameObject* child : o->children()) stack.push_back(child);
  }
}


// Builds one batch for each active root canvas and one for each nested canvas that overrides
// sorting.
UISystem::Frame UISystem::Collect() {
  Frame frame;
  int sequence = 0;
  for (Canvas* c : canvases_) {
    if (!c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
    // Without a Renderer every canvas counts as layer 0, and sortingOrder and sequence decide
    // alone.
    int layer = renderer_ ? renderer_->SortingLayerIndex(c->sortingLayerName) : 0;
    frame.batches.push_back({layer, c->sortingOrder, sequence++, {}});
    Visit(c->gameObject(), VisitState{}, frame.batches.size() - 1, frame, sequence, true);
  }
  // Layer outranks order, and order outranks sequence: layer 0 with order 5 is drawn before layer
  // 1 with order 0. The sort has to wait until all visits are done, because Visit addresses its
  // batch by index.
  std::stable_sort(frame.batches.begin(), frame.batches.end(), [](const Batch& a, const Batch& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    return a.sequence < b.sequence;
  });
  return frame;
}

// Adds an object's own graphics, then its children in order, so children are painted over their
// parent and later siblings over earlier ones. state is passed by value: changes made here reach
// the descendants but not the siblings. batchRoot is true when the batch was opened for this
// object's canvas, which stops the canvas branch from opening another one.
void UISystem::Visit(GameObject& object, VisitState state, std::size_t batch, Frame& frame, int& sequence,
                     bool batchRoot) {
  if (!object.activeSelf()) return;
  RectTransform* rt = object.GetComponent<RectTransform>();
  if (!rt) return;
  if (Canvas* canvas = object.GetComponent<Canvas>(); canvas && !batchRoot) {
    // A disabled nested canvas hides its whole subtree.
    if (!canvas->enabled()) return;
    if (canvas->overrideSorting) {
      int layer = renderer_ ? renderer_->SortingLayerIndex(canvas->sortingLayerName) : 0;
      frame.batches.push_back({layer, canvas->sortingOrder, sequence++, {}});
      VisitState fresh = state;
      // The new batch escapes the masks above it, while opacity and raycast blocking carry over
      // from the parents.
      fresh.clip = -1;
      Visit(object, fresh, frame.batches.size() - 1, frame, sequence, true);
      return;
    }
  }
  // Opacity multiplies on the way down, so 0.5 inside 0.5 draws at 0.25, and one group without
  // blocksRaycasts turns input off below it. ignoreParentGroups restarts both from the group's own
  // values.
  for (CanvasGroup* g : object.GetComponents<CanvasGroup>()) {
    if (!g->enabled()) continue;
    if (g->ignoreParentGroups) {
      state.alpha = g->alpha;
      state.blocks = g->blocksRaycasts;
    } else {
      state.alpha *= g->alpha;
      state.blocks = state.blocks && g->blocksRaycasts;
    }
  }
  for (Graphic* g : object.GetComponents<Graphic>()) {
    if (!g->enabled()) continue;
    // An object being destroyed is still drawn but takes no more input. The batch is looked up by
    // index each time, since opening another batch may move them in memory.
    frame.batches[batch].items.push_back({g, state.clip, state.alpha, state.blocks && g->raycastTarget && !object.isDestroying()});
  }
  // The mask clips the descendants, not the graphics on its own object, which were added above.
  // Cutting its rectangle to the enclosing clip lets a single index stand for all nested masks.
  if (auto* mask = object.GetComponent<RectMask>(); mask && mask->enabled()) {
    Rect r = rt->ScreenRect();
    if (state.clip >= 0) r = Intersect(r, frame.clips[static_cast<std::size_t>(state.clip)]);
    frame.clips.push_back(r);
    state.clip = static_cast<int>(frame.clips.size() - 1);
  }
  std::vector<GameObject*> kids = object.children();
  for (GameObject* child : kids) Visit(*child, state, batch, frame, sequence, false);
}

// Returns objects topmost first. An object with two matching graphics appears twice when firstOnly
// is false.
std::vector<GameObject*> UISystem::HitsAt(const Frame& frame, Vec2 screen, bool firstOnly) const {
  std::vector<GameObject*> hits;
  for (auto b = frame.batches.rbegin(); b != frame.batches.rend(); ++b) {
    for (auto it = b->items.rbegin(); it != b->items.rend(); ++it) {
      if (!it->raycast) continue;
      if (it->clip >= 0 && !frame.clips[static_cast<std::size_t>(it->clip)].Contains(screen)) continue;
      if (!it->graphic->HitTest(screen)) continue;
      hits.push_back(&it->graphic->gameObject());
      if (firstOnly) return hits;
    }
  }
  return hits;
}

// Collects the tree again, so objects shown or hidden since BeginFrame count, but it does not
// rerun the layout.
GameObject* UISystem::Raycast(Vec2 screen) {
  auto hits = HitsAt(Collect(), screen, true);
  return hits.empty() ? nullptr : hits.front();
}

std::vector<GameObject*> UISystem::RaycastAll(Vec2 screen) { return HitsAt(Collect(), screen, false); }


void UISystem::DrawCanvases(Renderer& renderer) {
  // Code that ran after BeginFrame may have changed the interface, so the layout is brought up to
  // date before drawing.
  UpdateLayout();
  Frame frame = Collect();
  UIDrawContext context;
  context.screenHeight = static_cast<float>(renderer.height());
  int clip = -1;
  for (const Batch& batch : frame.batches) {
    for (const Item& item : batch.items) {
      // At most one clip is pushed at a time, because each clip already includes the masks around
      // it. Items with clips -1, 0, 0, 1 cause a push of 0, a pop, a push of 1 and the last pop
      // after the loop.
      if (item.clip != clip) {
        if (clip >= 0) renderer.PopClip();
        clip = item.clip;
        if (clip >= 0) renderer.PushClip(ScreenToPixelRect(frame.clips[static_cast<std::size_t>(clip)], context.screenHeight));
      }
      // Only drawing is skipped: HitsAt does not look at alpha, so an invisible item can still
      // take input.
      if (item.alpha <= 0) continue;
      context.alpha = item.alpha;
      Engine::Guard(*item.graphic, "DrawUI", [&] { item.graphic->DrawUI(renderer, context); });
    }
  }
  if (clip >= 0) renderer.PopClip();
}


bool UISystem::IsPointerOverUI() const {
  return std::any_of(pointers_.begin(), pointers_.end(), [](const PointerState& p) { return p.hit.get() != nullptr; });
}

bool UISystem::IsPointerOverUI(int pointerId) const {
  for (const PointerState& p : pointers_) {
    if (p.id == pointerId) return p.hit.get() != nullptr;
  }
  return false;
}

// Handlers get a copy of the pointer's state, so what they write to the event does not reach the
// pointer, except useDragThreshold, which Press copies back.
PointerEventData UISystem::EventFor(const PointerState& p, Vec2 delta) {
  PointerEventData e;
  e.pointerId = p.id;
  e.position = p.position;
  e.delta = delta;
  e.pressPosition = p.pressPosition;
  e.dragging = p.dragging;
  e.useDragThreshold = p.useDragThreshold;
  e.hit = p.hit.get();
  e.pointerPress = p.downTarget.get();
  e.pointerDrag = p.dragTarget.get();
  e.system = this;
  return e;
}

// Hover covers the hit object and all its parents. Moving from child B to child C of the same
// parent A sends an exit to B and an enter to C, and nothing to A. Exits run child first, enters
// parent first; leaving empties the path, so everything hovered gets its exit.
void UISystem::UpdateHover(PointerState& p, GameObject* hit, bool leaving) {
  std::vector<GameObject*> path;
  if (!leaving) {
    for (GameObject* o = hit; o; o = o->parent()) path.push_back(o);
  }
  std::vector<GameObject*> old;
  for (const Ref<GameObject>& r : p.hovered) {
    if (GameObject* o = r.get()) old.push_back(o);
  }
  auto contains = [](const std::vector<GameObject*>& v, GameObject* o) { return std::find(v.begin(), v.end(), o) != v.end(); };
  PointerEventData e = EventFor(p, {});
  // The new path is stored before any handler runs, so the pointer's state is already current
  // during the calls.
  p.hovered.clear();
  for (GameObject* o : path) p.hovered.emplace_back(o);
  for (GameObject* o : old) {
    if (!contains(path, o)) Execute<IPointerExitHandler>(o, "OnPointerExit", [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
  }
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if (!contains(old, *it)) Execute<IPointerEnterHandler>(*it, "OnPointerEnter", [&](IPointerEnterHandler& h) { h.OnPointerEnter(e); });
  }
}

// Each target is looked up on its own, so a press on a button inside a list can have the button as
// click target and the list as drag target.
void UISystem::Press(PointerState& p) {
  p.pressed = true;
  p.dragging = false;
  p.useDragThreshold = true;
  p.clickCancelled = false;
  p.pressPosition = p.position;
  GameObject* hit = p.hit.get();
  GameObject* downObj = hit ? FindUp<IPointerDownHandler>(hit) : nullptr;
  GameObject* clickObj = hit ? FindUp<IPointerClickHandler>(hit) : nullptr;
  GameObject* dragObj = hit ? FindUp<IDragHandler>(hit) : nullptr;
  // Pressing anything but the focused object takes the keyboard focus away from it.
  GameObject* focus = downObj ? downObj : clickObj;
  // Focus is cleared before OnPointerDown, so a handler that takes the focus there keeps it.
  if (selected_.get() && selected_.get() != focus) SetSelected(nullptr);

  p.downTarget = downObj;
  p.clickTarget = clickObj;
  p.dragTarget = dragObj;
  PointerEventData e = EventFor(p, {});
  if (downObj) Execute<IPointerDownHandler>(downObj, "OnPointerDown", [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
  if (dragObj) {
    Execute<IInitializePotentialDragHandler>(dragObj, "OnInitializePotentialDrag",
                                             [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(e); });
    // The handler may switch the threshold off through the event; the drag then starts with the
    // first movement.
    p.useDragThreshold = e.useDragThreshold;
  }
}

void UISystem::Move(PointerState& p, Vec2 delta) {
  GameObject* dragObj = p.dragTarget.get();
  if (!p.pressed || !dragObj || (delta.x == 0 && delta.y == 0)) return;
  if (!p.dragging) {
    Vec2 moved = p.position - p.pressPosition;
    // Distance is measured from the press position, so slow movement adds up. With a threshold of
    // 10, a move of (6, 7) gives 85, below 100, and waits; (6, 8) gives 100 and starts the drag.
    if (p.useDragThreshold && moved.SqrLength() < dragThreshold * dragThreshold) return;
    p.dragging = true;
    PointerEventData e = EventFor(p, delta);
    Execute<IBeginDragHandler>(dragObj, "OnBeginDrag", [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
    // A drag taken by another object (a list under a button) ends that object's press and click.
    if (GameObject* down = p.downTarget.get(); down != dragObj) {
      if (down) Execute<IPointerUpHandler>(down, "OnPointerUp", [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
      // With no down target left, Release sends no second OnPointerUp. If one object takes both
      // press and drag, this branch is skipped and a click may still follow the drag.
      p.downTarget.Reset();
      p.clickCancelled = true;
    }
  }
  // Built again because downTarget may have been reset above. The frame that starts a drag sends
  // both OnBeginDrag and OnDrag.
  PointerEventData e = EventFor(p, delta);
  Execute<IDragHandler>(dragObj, "OnDrag", [&](IDragHandler& h) { h.OnDrag(e); });
}

void UISystem::Release(PointerState& p, bool cancelled) {
  // Taken before the state is cleared, so the up, click and end-drag handlers can all see whether
  // the pointer was dragging.
  PointerEventData e = EventFor(p, {});
  if (GameObject* down = p.downTarget.get()) {
    Execute<IPointerUpHandler>(down, "OnPointerUp", [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
  }
  if (!cancelled && !p.clickCancelled) {
    GameObject* clickObj = p.clickTarget.get();
    GameObject* hit = p.hit.get();
    // Pressing a button's label and releasing over its icon is still a click, since both lead up
    // to the same click target.
    if (clickObj && hit && FindUp<IPointerClickHandler>(hit) == clickObj) {
      Execute<IPointerClickHandler>(clickObj, "OnPointerClick", [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
    }
  }
  // Sent for a cancelled release too, so a target that got OnBeginDrag can finish.
  if (p.dragging) {
    if (GameObject* dragObj = p.dragTarget.get()) {
      Execute<IEndDragHandler>(dragObj, "OnEndDrag", [&](IEndDragHandler& h) { h.OnEndDrag(e); });
    }
  }
  p.pressed = false;
  p.dragging = false;
  p.downTarget.Reset();
  p.clickTarget.Reset();
  p.dragTarget.Reset();
}

// Hit and hover are refreshed before the press, which takes its targets from p.hit. Press and
// release are tested separately, so a tap that begins and ends within one frame gets both.
void UISystem::UpdatePointer(PointerState& p, bool down, bool up, bool cancelled, Vec2 position, const Frame& frame) {
  Vec2 delta = position - p.position;
  p.position = position;
  auto hits = HitsAt(frame, position, true);
  p.hit = hits.empty() ? nullptr : hits.front();
  UpdateHover(p, p.hit.get(), false);
  if (down && !p.pressed) {
    Press(p);
  } else {
    Move(p, delta);
  }
  if (up && p.pressed) Release(p, cancelled);
}

// The reference points into a vector, so a later call that adds a pointer may invalidate it.
UISystem::PointerState& UISystem::Pointer(int id) {
  for (PointerState& p : pointers_) {
    if (p.id == id) return p;
  }
  pointers_.push_back({});
  pointers_.back().id = id;
  return pointers_.back();
}

void UISystem::ProcessPointers(Engine& engine, const Frame& frame) {
  Input* input = engine.GetSystem<Input>();
  if (!input) return;
  // Touches that ended last frame were kept for that frame's questions; now they go.
  std::erase_if(pointers_, [](const PointerState& p) { return p.ended; });
  // Pointers the input reports this frame set seen again; the last loop cancels the touches that
  // did not.
  for (PointerState& p : pointers_) p.seen = false;

  // A device without a mouse leaves it at the origin; it counts once it moved or pressed.
  if (!mouseSeen_) {
    Vec2 m = input->mousePosition();
    mouseSeen_ = m.x != 0 || m.y != 0 || input->GetMouseButton(0) || input->GetMouseButtonUp(0);
  }
  if (mouseSeen_) {
    PointerState& mouse = Pointer(kMousePointer);
    mouse.seen = true;
    UpdatePointer(mouse, input->GetMouseButtonDown(0), input->GetMouseButtonUp(0), false, input->mousePosition(), frame);
  }
  for (int i = 0; i < input->touchCount(); ++i) {
    const Touch& t = input->GetTouch(i);
    // With the mouse driving touch 0, that touch is the mouse pointer above.
    if (input->mouseAsTouch() && t.fingerId == 0) continue;
    bool began = t.phase == TouchPhase::Began;
    bool finished = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    PointerState& p = Pointer(t.fingerId);
    p.seen = true;
    // Without this, the first delta of a touch would be a jump from the pointer's previous or
    // default position.
    if (began && !p.pressed) p.position = t.position;
    UpdatePointer(p, began, finished, t.phase == TouchPhase::Canceled, t.position, frame);
    if (finished) {
      // Leave the element, but keep what was under the finger for the rest of this frame.
      GameObject* hit = p.hit.get();
      UpdateHover(p, nullptr, true);
      p.hit = hit;
      p.ended = true;
    }
  }
  for (PointerState& p : pointers_) {
    if (p.id == kMousePointer || p.seen) continue;
    // A touch that vanished without an end is cancelled.
    if (p.pressed) Release(p, true);
    UpdateHover(p, nullptr, true);
    // Unlike a touch that ended normally, a vanished one stops answering IsPointerOverUI at once.
    p.hit.Reset();
    p.ended = true;
  }
}


int UISystem::AddBackListener(std::function<bool()> listener, Component* owner, BackKeyEdge edge) {
  int id = nextBackId_++;
  // hasOwner is stored apart from the Ref, because an empty Ref alone cannot tell "never had an
  // owner" from "owner destroyed".
  backListeners_.push_back({id, std::move(listener), Ref<Component>(owner), owner != nullptr, edge});
  return id;
}

void UISystem::RemoveBackListener(int id) {
  std::erase_if(backListeners_, [id](const BackListener& l) { return l.id == id; });
}

void UISystem::DispatchBack(BackKeyEdge edge) {
  // Listeners may add or remove others while they run. The copy keeps the loop valid, and a
  // listener added now is not asked during this dispatch.
  std::vector<BackListener> copy = backListeners_;
  for (auto it = copy.rbegin(); it != copy.rend(); ++it) {
    if (it->edge != edge) continue;
    // A listener removed by an earlier one in this dispatch must not run, so its id is looked up
    // in the live list.
    bool still = std::any_of(backListeners_.begin(), backListeners_.end(), [&](const BackListener& l) { return l.id == it->id; });
    if (!still) continue;
    if (it->hasOwner) {
      Component* owner = it->owner.get();
      if (!owner || !owner->isActiveAndEnabled()) continue;
    }
    bool consumed = false;
    // A listener that throws a std::exception counts as not consuming the key, and the next one is
    // asked.
    try {
      consumed = it->fn();
    } catch (const std::exception& ex) {
      Log::Exception(std::string("back key listener: ") + ex.what());
    }
    if (consumed) break;
  }
}

void UISystem::ProcessBackKey(Engine& engine) {
  std::erase_if(backListeners_, [](const BackListener& l) { return l.hasOwner && !l.owner; });
  Input* input = engine.GetSystem<Input>();
  if (!input) return;
  if (input->GetKeyDown(Key::Escape)) DispatchBack(BackKeyEdge::Down);
  if (input->GetKeyUp(Key::Escape)) DispatchBack(BackKeyEdge::Up);
}

// The focus changes before OnDeselect runs, so that handler already sees the new selection.
// Selecting the current object again sends nothing.
void UISystem::SetSelected(GameObject* object) {
  GameObject* old = selected_.get();
  if (old == object) return;
  selected_ = object;
  if (old) Execute<IDeselectHandler>(old, "OnDeselect", [](IDeselectHandler& h) { h.OnDeselect(); });
}

void UISystem::SetTextInputHandler(std::function<void(bool, Rect)> handler) { textInputHandler_ = std::move(handler); }

void UISystem::SetTextInputActive(bool active, Rect screenRect) {
  if (textInputHandler_) textInputHandler_(active, screenRect);
}


// Layout comes before Collect so that hits are tested against current rectangles. Pointers come
// before the back key, so a listener added by a click can be asked in the same frame.
void UISystem::BeginFrame(Engine& engine) {
  EnsureOverlay(engine);
  UpdateLayout();
  Frame frame = Collect();
  ProcessPointers(engine, frame);
  ProcessBackKey(engine);
}

}  // namespace engine
