#pragma once
// UISystem: the interface's engine system. Each frame, in BeginFrame (after Input has applied the
// frame's events, so add it after Input), it lays out the canvases and routes the pointers and the
// back key; it draws every canvas through one Renderer overlay, in canvas sorting order.
//
//   engine.AddSystem<UISystem>();   // after the Renderer and Input
//   GameObject* canvas = CreateUIObject(engine, "Canvas", nullptr);
//   canvas->AddComponent<Canvas>();
//   canvas->AddComponent<CanvasScaler>();
//   GameObject* dialog = LoadTemplate(engine, "UI/Menu/MenuPause", canvas);
//
// Pointers: the mouse (pointer id kMousePointer) and every touch that is not the mouse's copy
// (with Input::mouseAsTouch, finger 0 is the mouse). The element under a pointer is the topmost
// graphic with raycastTarget that is active, not under a CanvasGroup that stops raycasts, and inside
// every RectMask above it; canvases are searched from the top of the sorting order down.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/canvas/Events.h"
#include "engine/canvas/Template.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/System.h"

namespace engine {

class Canvas;
class Engine;
class Graphic;
class Renderer;

class UISystem : public EngineSystem {
 public:
  static constexpr int kMousePointer = -1;
  // The overlay order the canvases draw at (after the world).
  static constexpr int kOverlayOrder = 1000;
  enum class BackKeyEdge { Down, Up };

  UISystem();
  ~UISystem() override;
  UISystem(const UISystem&) = delete;
  UISystem& operator=(const UISystem&) = delete;

  // Screen pixels a press must move before it becomes a drag.
  float dragThreshold = 10;

  // Pointer queries
  // True when the topmost element under the mouse or under any touch accepts input, as found at
  // the start of this frame (a touch that ended this frame still answers for it).
  bool IsPointerOverUI() const;
  // The same for one pointer (a finger id, or kMousePointer); false for an unknown pointer.
  bool IsPointerOverUI(int pointerId) const;
  // The topmost element that accepts input at a screen point, now; nullptr when none.
  GameObject* Raycast(Vec2 screen);
  // Every element that accepts input at the point, topmost first.
  std::vector<GameObject*> RaycastAll(Vec2 screen);

  // Back key (Escape)
  // Registers a listener on the back-key stack: the latest registered is asked first; returning true
  // consumes the key. With an owner, the listener is skipped while the owner is inactive or
  // disabled, and dropped once it is destroyed. Returns an id for RemoveBackListener.
  int AddBackListener(std::function<bool()> listener, Component* owner = nullptr,
                      BackKeyEdge edge = BackKeyEdge::Down);
  void RemoveBackListener(int id);

  // Focus
  GameObject* selected() const { return selected_.get(); }
  // Moves the keyboard focus; the previous object gets OnDeselect.
  void SetSelected(GameObject* object);
  // Called by input fields: text input starts or stops over a screen rectangle (for the platform's
  // keyboard and candidate window). The handler is set by the program.
  void SetTextInputHandler(std::function<void(bool active, Rect screenRect)> handler);
  void SetTextInputActive(bool active, Rect screenRect);

  // Templates, layout, drawing
  TemplateRegistry& templates() { return templates_; }
  // Runs the layout fitters and groups of every canvas now.
  void UpdateLayout();
  // Draws every canvas (the overlay calls this).
  void DrawCanvases(Renderer& renderer);

  void BeginFrame(Engine& engine) override;
  void ComponentRemoved(Component& component) override;

  // Internal: canvases register while enabled.
  void RegisterCanvas(Canvas& canvas);
  void UnregisterCanvas(Canvas& canvas);

 private:
  struct Item {
    Graphic* graphic;
    int clip;  // index into Frame::clips, -1 for none
    float alpha;
    bool raycast;
  };
  struct Batch {
    int layer;
    int order;
    int sequence;
    std::vector<Item> items;
  };
  struct Frame {
    std::vector<Batch> batches;  // sorted, bottom first
    std::vector<Rect> clips;     // screen pixels, origin bottom-left
  };
  struct VisitState {
    float alpha = 1;
    bool blocks = true;
    int clip = -1;
  };
  struct PointerState {
    int id = kMousePointer;
    bool pressed = false;
    bool dragging = false;
    bool useDragThreshold = true;
    bool clickCancelled = false;
    Vec2 position;
    Vec2 pressPosition;
    Ref<GameObject> hit;
    std::vector<Ref<GameObject>> hovered;
    Ref<GameObject> downTarget;
    Ref<GameObject> clickTarget;
    Ref<GameObject> dragTarget;
    bool seen = false;
    bool ended = false;  // a touch that ended this frame; removed at the next
  };
  struct BackListener {
    int id;
    std::function<bool()> fn;
    Ref<Component> owner;
    bool hasOwner;
    BackKeyEdge edge;
  };

  Frame Collect();
  void Visit(GameObject& object, VisitState state, std::size_t batch, Frame& frame, int& sequence, bool batchRoot);
  void SyncRootCanvases();
  void LayoutTree(GameObject& object);
  std::vector<GameObject*> HitsAt(const Frame& frame, Vec2 screen, bool firstOnly) const;
  PointerState& Pointer(int id);
  void ProcessPointers(Engine& engine, const Frame& frame);
  void UpdatePointer(PointerState& p, bool down, bool up, bool cancelled, Vec2 position, const Frame& frame);
  void Press(PointerState& p);
  void Move(PointerState& p, Vec2 delta);
  void Release(PointerState& p, bool cancelled);
  void UpdateHover(PointerState& p, GameObject* hit, bool leaving);
  PointerEventData EventFor(const PointerState& p, Vec2 delta);
  void ProcessBackKey(Engine& engine);
  void DispatchBack(BackKeyEdge edge);
  void EnsureOverlay(Engine& engine);

  std::vector<Canvas*> canvases_;
  std::vector<PointerState> pointers_;
  bool mouseSeen_ = false;
  std::vector<BackListener> backListeners_;
  int nextBackId_ = 1;
  Ref<GameObject> selected_;
  std::function<void(bool, Rect)> textInputHandler_;
  TemplateRegistry templates_;
  Renderer* renderer_ = nullptr;
  int overlayId_ = 0;
};

}  // namespace engine
