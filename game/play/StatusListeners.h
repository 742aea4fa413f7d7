#pragma once
// Scene components that follow the level's status: the legacy menu listener, the win banner that
// opens the result menu when its animation ends, and the "Perfect" banner that hides itself.

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class GameObject;
}
enum class GameState : int;

// On PlayMenu, GameOver and WinMenu calls OnMenuLeadboard when set; on Pause shows MenuPause.
class MenuManager : public engine::Component {
 public:
  static std::function<void()> OnMenuLeadboard;
  engine::Ref<engine::GameObject> MenuPause;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnStatus(GameState state);
  int listener_ = 0;
};

// The win banner; its animation calls Stop at its end.
class PreWinBanner : public engine::Component {
 public:
  // The status becomes WinMenu.
  void Stop();
};

// The "Perfect" banner: hides itself 2 s after it is shown.
class Perfect : public engine::Component {
 public:
  static constexpr float kShowSeconds = 2;

 protected:
  void OnEnable() override;

 private:
  engine::Routine HideLater();
};
