/*
 * Ties scene components to the level status: one subscribes while it is enabled and reacts to
 * changes, one sets the status itself, and one hides its object through a timed routine.
 */
#include "game/play/StatusListeners.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/play/GameEvent.h"

std::function<void()> MenuManager::OnMenuLeadboard;

void MenuManager::OnEnable() {
  // Zero means not subscribed, so a repeated enable adds no second listener.
  if (listener_ != 0) return;
  // The callback holds a Ref instead of this, so a status change after the component is gone does
  // nothing.
  engine::Ref<MenuManager> self = this;
  listener_ = GameEvent::AddStatusListener([self](GameState state) {
    if (MenuManager* m = self.get()) m->OnStatus(state);
  });
}

void MenuManager::OnDisable() {
  if (listener_ != 0) GameEvent::RemoveStatusListener(listener_);
  listener_ = 0;
}

void MenuManager::OnStatus(GameState state) {
  switch (state) {
    case GameState::PlayMenu:
    case GameState::GameOver:
    case GameState::WinMenu:
      if (OnMenuLeadboard) OnMenuLeadboard();
      break;
    case GameState::Pause:
      if (engine::GameObject* pause = MenuPause.get()) pause->SetActive(true);
      break;
    case GameState::PrePlayBanner:
      engine::Log::Info("");
      break;
    default:
      break;
  }
}

void PreWinBanner::Stop() { GameEvent::SetStatus(GameState::WinMenu); }

void Perfect::OnEnable() { StartRoutine(HideLater()); }

engine::Routine Perfect::HideLater() {
  co_await engine::Seconds(kShowSeconds);
  gameObject().SetActive(false);
}
