// The launcher swap: the session controller's ChangeBoost and the tap on "Change" that starts it.
#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tweens.h"
#include "game/board/Ball.h"
#include "game/board/BoardInput.h"
#include "game/board/BoardSound.h"
#include "game/board/GameScene.h"
#include "game/board/Square.h"
#include "game/board/bouncer.h"
#include "game/play/GameEvent.h"
#include "game/play/LauncherSwap.h"
#include "game/play/mainscript.h"

namespace {

Square* SlotOf(const engine::Ref<engine::GameObject>& object) {
  engine::GameObject* o = object.get();
  return o ? o->GetComponent<Square>() : nullptr;
}

int OrderOf(Ball* ball) {
  engine::SpriteRenderer* sr = ball->sprite();
  return sr ? sr->sortingOrder : 0;
}

void SetOrder(Ball* ball, int order) {
  if (engine::SpriteRenderer* sr = ball->sprite()) sr->sortingOrder = order;
}

// A linear move to the slot at the swap's pace, the ball's own depth kept (as the refill moves do).
// The ball arriving in the catapult becomes ready to shoot at the end of its move.
void MoveTo(Ball* ball, const Square& slot, bool intoCatapult) {
  engine::GameObject& object = ball->gameObject();
  // A refill move still running on this ball would fight the swap's.
  engine::tween::KillAll(object);
  const engine::Vec3 from = object.transform().position();
  const engine::Vec3 at = slot.transform().position();
  const engine::Vec3 to{at.x, at.y, from.z};
  bouncer* mover = ball->GetComponent<bouncer>();
  if (mover) {
    mover->tempPosition = from;
    mover->targetPrepare = to;
    mover->startBounce = true;
    mover->startTime = static_cast<float>(ball->engine().time().time);
  }
  engine::Tween move = engine::tween::Move(object, to, bouncer::kMoveSeconds).SetEase(engine::Ease::Linear);
  if (intoCatapult) {
    move.OnComplete([handle = engine::Ref<bouncer>(mover)] {
      if (bouncer* b = handle.get()) b->newBall();
    });
  }
}

}  // namespace

void mainscript::ChangeBoost() {
  Square* catapult = SlotOf(boxCatapult);
  Square* second = SlotOf(boxSecond);
  Ball* shooting = catapult ? catapult->Busy() : nullptr;
  Ball* next = second ? second->Busy() : nullptr;
  // An empty catapult (or one whose ball is already on its way) has nothing to give: pausing the
  // refill then would leave the launcher empty for good.
  if (!shooting || shooting->launched || shooting->setTarget) return;
  if (shooting->PowerUp() != Powerups::NONE || !next) return;

  if (engine::GameObject* effect = catapult->aim_boost_effect.get()) effect->SetActive(false);
  PlayBoardSound("swish");
  Square::waitForAnim = true;

  // A ball still moving into the catapult ends its move by clearing waitForAnim itself.
  if (!shooting->newBall) return;
  shooting->newBall = false;

  Square* third = SlotOf(boxFirst);
  Ball* last = third ? third->Busy() : nullptr;
  const int shootingOrder = OrderOf(shooting);
  const int nextOrder = OrderOf(next);
  if (last) {
    // A shooting, B second, C third -> B shooting, C second, A third.
    const int lastOrder = OrderOf(last);
    SetOrder(next, shootingOrder);
    SetOrder(last, nextOrder);
    SetOrder(shooting, lastOrder);
    catapult->SetBusy(next);
    second->SetBusy(last);
    third->SetBusy(shooting);
    MoveTo(next, *catapult, true);
    MoveTo(last, *second, false);
    MoveTo(shooting, *third, false);
  } else {
    SetOrder(next, shootingOrder);
    SetOrder(shooting, nextOrder);
    catapult->SetBusy(next);
    second->SetBusy(shooting);
    MoveTo(next, *catapult, true);
    MoveTo(shooting, *second, false);
  }
}

bool LauncherSwapTap::Hits(engine::Vec2 world) const {
  const engine::Vec2 centre = transform().position().xy();
  if (engine::Vec2::Distance(centre, world) <= kTapRadius) return true;
  const engine::SpriteRenderer* picture = GetComponent<engine::SpriteRenderer>();
  return picture && picture->sprite && picture->bounds().Contains(world);
}

void LauncherSwapTap::Update() {
  if (GameEvent::Status() != GameState::Playing) return;
  mainscript* session = mainscript::Instance.get();
  auto* input = engine().GetSystem<engine::Input>();
  auto* renderer = engine().GetSystem<engine::Renderer>();
  engine::Camera* camera = renderer ? renderer->mainCamera() : nullptr;
  if (!session || !input || !camera) return;

  engine::Vec2 screen;
  if (BoardUsesTouches()) {
    if (input->touchCount() == 0) return;
    const engine::Touch& touch = input->GetTouch(0);
    if (touch.phase != engine::TouchPhase::Began) return;
    screen = touch.position;
  } else {
    if (!input->GetMouseButtonDown(0)) return;
    screen = input->mousePosition();
  }
  if (IsPointerOverInterface(engine())) return;
  if (Hits(camera->ScreenToWorldPoint(screen).xy())) session->ChangeBoost();
}

void InstallLauncherSwap() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  AddGameSceneExtension([](engine::Engine& engine) {
    engine::GameObject* change = engine.Find("Change");
    if (change && !change->GetComponent<LauncherSwapTap>()) change->AddComponent<LauncherSwapTap>();
  });
}
