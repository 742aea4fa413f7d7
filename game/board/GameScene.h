#pragma once
// The game scene ("Game"): camera, background, walls and ceiling, the board containers, the launcher
// slots, the pots, the aim line, the session controller and the board builder.
//
// Layout, in world units (the camera is centred on the origin; its half-height is at least 6.9064):
// - the play field is 7.76 wide (x -3.88 ... 3.88); the side walls' inner faces, which are also the
//   lines the ball's centre bounces on, stand at x = -3.62 and 3.62;
// - cell (0, 0) sits at (-3.515, 5.6): 11 columns of 0.67, odd rows 0.33 further right, so the
//   outermost ball centres are at -3.515 and 3.515, more than 0.1 inside the walls;
// - the ceiling "TopBorder" is 0.4 above row 0 (y = 6.0 when the board is at rest at the top): row 0
//   balls are at most 0.5 below it and hang, row 1 is not; the board never comes down past it;
// - the catapult is at (0, -4.85), below the shooting band that starts at -0.52 half-heights
//   (-3.59) and ends at 6.0; "GameOverBorder" marks that line; the pots stand at the bottom.

#include <functional>

#include "engine/core/Math.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

struct BoardLayout {
  static constexpr float kCameraZ = -10;
  static constexpr float kGridX0 = -3.515f;
  static constexpr float kGridY0 = 5.6f;
  static constexpr float kCeilingY = 6.0f;
  static constexpr float kWallInner = 3.62f;
  static constexpr float kFieldHalfWidth = 3.88f;
  static constexpr engine::Vec3 kCatapult{0, -4.85f, 0};
  static constexpr engine::Vec3 kSecond{-1.5f, -5.25f, 0};
  static constexpr engine::Vec3 kFirst{-2.5f, -5.4f, 0};
  static constexpr engine::Vec3 kChange{-0.74f, -5.5f, 0};
  static constexpr float kGameOverY = -3.6f;
  static constexpr float kBottomBorder = -6.5f;
  static constexpr float kPotY = -6.25f;
  static constexpr float kPotSpacing = 1.55f;
};

// Registers the board's templates ("ball", "Square", "AimDot") when they are not there yet.
void RegisterBoardTemplates(engine::Engine& engine);

// Builds the "Game" scene for the current level. Adds the physics system when the engine has none,
// and loads the item table when no settings object is live. Register it as the scene "Game".
void BuildGameScene(engine::Engine& engine);

// Registers "Game" when needed, makes level n the one the next board builds, and loads "Game" (at the
// end of this frame). False (logged) for a level below 1; a level without a file is logged when the
// board is built and leaves the board empty.
bool OpenLevel(engine::Engine& engine, int level);

// Run at the end of BuildGameScene, in the order added, so other subsystems can add their parts of the
// scene (the pots' behaviour, the game board display). Returns an id for RemoveGameSceneExtension.
int AddGameSceneExtension(std::function<void(engine::Engine&)> extension);
void RemoveGameSceneExtension(int id);
