#pragma once
// Square: one cell of the board grid, or one of the three launcher slots.
//
// A cell holds at most one ball (Busy). Its box collider (layer "Mesh", a trigger the size of the cell
// pitch) is switched on only where a flying ball may attach; the grid queries of creatorBall and the
// physics queries of the flight read it.
//
// A slot is a Square on an object named "boxCatapult", "boxSecond" or "boxFirst"; it refills itself
// every frame (the refill rules below) unless waitForAnim is set. Cells do no per-frame work.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class BoxCollider2D;
class Collider2D;
class GameObject;
}  // namespace engine
class Ball;

class Square : public engine::Component {
 public:
  enum class SlotKind { None, Catapult, Second, First };

  // The ball in the cell (or slot); nullptr when empty or when that ball has been freed.
  Ball* Busy() const;
  // Puts a ball in (nullptr empties). In the catapult slot the ball becomes the session's lauchingBall.
  // A ball whose NotSorting is off re-sorts its drawing, takes this cell as its square and sets up its
  // collider; a "centerball" is drawn at order 100.
  void SetBusy(Ball* ball);

  // The cell's tag becomes "Mesh", its ball object is destroyed and the cell emptied.
  void destroy();
  // Switches on the colliders of this cell and its six neighbours.
  void EnableMeshesAround();

  SlotKind slotKind() const { return slot_; }
  bool isSlot() const { return slot_ != SlotKind::None; }

  float offset = 0;  // the builder's offsetStep for odd rows, 0 for even rows
  int row = 0;
  int col = 0;
  engine::Ref<engine::BoxCollider2D> boxCollider;
  std::string thisName;

  // Slot links: the catapult refills from boxSecond, boxSecond from boxFirst (extra-ball boost).
  engine::Ref<Square> boxFirst;
  engine::Ref<Square> boxSecond;
  // Shown on the catapult while the aim boost is on and its ball is ready.
  engine::Ref<engine::GameObject> aim_boost_effect;
  // The third slot's ring, shown while the extra-ball boost is on.
  engine::Ref<engine::GameObject> slotRing;
  bool enabledWheel = false;
  // Pauses every slot's refill while the session swaps the front balls.
  static bool waitForAnim;

 protected:
  void Awake() override;
  void Update() override;
  // A cell takes an object whose name contains "ball" that stays in contact with it while it is empty.
  void OnTriggerStay2D(engine::Collider2D& other) override;

 private:
  void Refill();

  engine::Ref<Ball> busy_;
  SlotKind slot_ = SlotKind::None;
};
