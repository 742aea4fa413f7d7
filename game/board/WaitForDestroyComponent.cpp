#include "game/board/WaitForDestroyComponent.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

void WaitForDestroyComponent::Mark(engine::GameObject& obj) {
  if (WaitForDestroyComponent* m = obj.GetComponent<WaitForDestroyComponent>(); m && m->counted_) return;
  obj.AddComponent<WaitForDestroyComponent>();
}

void WaitForDestroyComponent::Unmark(engine::GameObject& obj) {
  for (WaitForDestroyComponent* m : obj.GetComponents<WaitForDestroyComponent>()) {
    // The count drops now; the component itself goes at the end of the frame.
    m->Uncount();
    m->engine().Destroy(m);
  }
}
