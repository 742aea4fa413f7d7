#pragma once
// A game scene on the headless test host, with the shipped item table and art, for behaviour tests of
// the board: open a level, wait for the launcher, aim, release, wait for the ball to land.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Runtime.h"
#include "engine/testing/TestHost.h"
#include "game/board/Ball.h"
#include "game/board/BoardInput.h"
#include "game/board/DrawLine.h"
#include "game/board/GameScene.h"
#include "game/board/LevelData.h"
#include "game/board/LevelEditorBase.h"
#include "game/board/Square.h"
#include "game/board/creatorBall.h"
#include "game/play/BoostVariables.h"
#include "game/play/GameEvent.h"
#include "game/play/mainscript.h"
#include "tests/game/board/BoardTestUtil.h"

namespace boardtest {

// The built resources: $FIZZ_RESOURCES (set by CTest), else the build tree's.
inline std::filesystem::path ResourcesDir() {
  const char* env = std::getenv("FIZZ_RESOURCES");
  return (env != nullptr && *env != '\0') ? std::filesystem::path(env) : std::filesystem::path(FIZZ_RESOURCES_FALLBACK);
}

// Level files made for these tests (shipped item table codes): tests/fixtures/levels/board/Levels/<n>.
inline std::filesystem::path BoardFixtures() { return SourceDir() / "tests" / "fixtures" / "levels" / "board"; }

// Everything process-wide that a game scene leaves behind.
inline void ResetBoardState() {
  ResetStore();
  BoostVariables::ResetBoosts();
  mainscript::StopControl = false;
  mainscript::colorsDict.clear();
  Square::waitForAnim = false;
  Ball::AfterStopBallHook() = {};
  Ball::PopupScoreHook() = {};
  SetBoardUsesTouches(false);
  creatorBall::requestedLevel.reset();
  DrawLine::BoardCovered() = {};
}

inline engine::TestHostDef HostDef(float frame, int width, int height) {
  ResetBoardState();
  // Platform reads the resources directory from the environment when the host is made.
  setenv("FIZZ_RESOURCES", ResourcesDir().c_str(), 0);
  engine::TestHostDef def;
  def.frame = frame;
  def.width = width;
  def.height = height;
  return def;
}

class GameBoard {
 public:
  // frame: the host's frame length; 0.04 runs two physics steps per frame (fast runs).
  explicit GameBoard(float frame = 1.0f / 60.0f, int width = 540, int height = 960)
      : host_(HostDef(frame, width, height)) {
    // Only the board's atlases: the map pages and the interface are not drawn here.
    for (const char* atlas : {"balls", "board", "effects", "bg_board"}) {
      host_.renderer().LoadAtlas((ResourcesDir() / "art" / (std::string(atlas) + ".json")).string());
    }
    // Frames are drawn only when a test takes a picture.
    host_.renderer().SetRenderMode(engine::RenderMode::OnDemand);
    LoadResult loaded = table_.LoadFromResources(ResourcesDir());
    EXPECT_TRUE(loaded.ok()) << loaded.Message();
  }
  ~GameBoard() {
    if (Active() == this) Active() = nullptr;
    ResetBoardState();
  }
  GameBoard(const GameBoard&) = delete;
  GameBoard& operator=(const GameBoard&) = delete;

  engine::TestHost& host() { return host_; }
  // Unloads the game scene.
  void Close() {
    if (!engine().HasScene("Empty")) engine().RegisterScene("Empty", [](engine::Engine&) {});
    host_.LoadScene("Empty");
  }
  engine::Engine& engine() { return host_.engine(); }
  static constexpr std::uint64_t kSeed = 20250611;

  // Opens level n read from root (the shipped levels by default) and runs the frame that builds it.
  // The game's single instances are process-wide, so another board's scene is closed first.
  bool Open(int level, const std::filesystem::path& root = ResourcesDir()) {
    if (Active() && Active() != this) Active()->Close();
    Active() = this;
    LevelData::SetResourceRoot(root);
    // The same numbers for a level whatever ran on this engine before: tests do not depend on order.
    engine().random().Seed(kSeed + static_cast<std::uint64_t>(level));
    if (!OpenLevel(engine(), level)) return false;
    host_.Step();
    return builder() && builder()->built();
  }
  // Runs until the catapult holds a ball ready to shoot and the board is still.
  bool Ready(float timeout = 5) {
    return host_.RunUntil(
        [this] {
          Ball* b = catapultBall();
          return b && b->newBall && GameEvent::Status() == GameState::Playing && !builder()->levelMoving;
        },
        timeout);
  }

  mainscript& session() { return *mainscript::Instance.get(); }
  creatorBall* builder() { return creatorBall::Instance.get(); }
  DrawLine& aimLine() { return *engine().Find("DrawLine")->GetComponent<DrawLine>(); }
  Square* slot(const char* name) {
    engine::GameObject* o = engine().Find(name);
    return o ? o->GetComponent<Square>() : nullptr;
  }
  Ball* catapultBall() {
    Square* s = slot("boxCatapult");
    return s ? s->Busy() : nullptr;
  }
  engine::Camera& camera() { return *host_.renderer().mainCamera(); }
  engine::Vec2 Screen(engine::Vec2 world) { return host_.WorldToScreen({world.x, world.y, 0}); }

  // Presses at a world point and holds it for some frames, so the aim line traces its paths.
  void Aim(engine::Vec2 world, int frames = 2) {
    host_.PointerDown(Screen(world));
    host_.Step(frames);
  }
  void Release(engine::Vec2 world) {
    host_.PointerMove(Screen(world));
    host_.PointerUp(Screen(world));
    host_.Step();
  }
  // Aims, releases, and returns the ball launched (nullptr when nothing flew).
  Ball* Shoot(engine::Vec2 world) {
    Ball* ball = catapultBall();
    Aim(world);
    Release(world);
    return ball && ball->launched ? ball : nullptr;
  }
  // Runs until the ball has become a board ball.
  bool Landed(Ball* ball, float timeout = 5) {
    engine::Ref<Ball> handle = ball;
    return host_.RunUntil(
        [handle] {
          Ball* b = handle.get();
          return b && !b->enabled() && b->gameObject().layer() == engine::kLayerBall && !b->setTarget;
        },
        timeout);
  }

  // The cell whose centre the ball sits on, or nullptr.
  Square* CellUnder(const Ball& ball) {
    const engine::Vec2 p = ball.transform().position().xy();
    for (const auto& ref : builder()->squares) {
      Square* sq = ref.get();
      if (sq && engine::Vec2::Distance(sq->transform().position().xy(), p) < 1e-3f) return sq;
    }
    return nullptr;
  }

 private:
  static GameBoard*& Active() {
    static GameBoard* active = nullptr;
    return active;
  }

  LevelEditorBase table_;
  engine::TestHost host_;
};

// One board at the default size for the whole test program: made on first use, gone when the run
// ends. Each test opens its own level on it, after ResetBoardState.
inline GameBoard& Shared() {
  static GameBoard* shared = nullptr;
  if (!shared) {
    class Drop : public ::testing::Environment {
     public:
      explicit Drop(GameBoard** board) : board_(board) {}
      void TearDown() override {
        delete *board_;
        *board_ = nullptr;
      }

     private:
      GameBoard** board_;
    };
    shared = new GameBoard();
    ::testing::AddGlobalTestEnvironment(new Drop(&shared));
  }
  ResetBoardState();
  return *shared;
}

}  // namespace boardtest
