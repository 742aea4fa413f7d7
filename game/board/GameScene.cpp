/*
 * Builds the whole play scene in code and offers the calls that open a level in it. BuildGameScene
 * sets up physics rules, templates, item table and level root first, then creates camera, walls,
 * board, launcher, pots and aim line, and last the session and the board builder that depend on
 * them. Object names and layers are part of the contract: DrawLine tells walls, ceiling and balls
 * apart by them. OpenLevel stores the level number before loading, and registered extensions run
 * once the scene stands.
 */
#include "game/board/GameScene.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/runtime/Platform.h"
#include "game/board/Ball.h"
#include "game/board/BallPet.h"
#include "game/board/BoardDecor.h"
#include "game/board/CameraSize.h"
#include "game/board/DrawLine.h"
#include "game/board/LevelData.h"
#include "game/board/LevelEditorBase.h"
#include "game/board/Square.h"
#include "game/board/bouncer.h"
#include "game/board/creatorBall.h"
#include "game/play/GameEvent.h"
#include "game/play/mainscript.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

// Draw orders of the scene's pictures (balls are 0, decorations 20 above).
constexpr int kBackgroundOrder = -100;
constexpr int kSlotOrder = -5;
constexpr int kRailOrder = 5;
constexpr int kRopeOrder = 6;
constexpr int kChangeOrder = 3;
// Above the balls and decorations, yet below the pots.
constexpr int kDotOrder = 40;
constexpr int kPotOrder = 50;

// The view height up to which the background needs no enlarging; BuildGameScene divides by it.
constexpr float kBackgroundHeight = 13.796f;
constexpr float kRailWidth = 0.194f;
constexpr float kWallThickness = 1.0f;
constexpr float kWallHeight = 200.0f;
constexpr float kCeilingThickness = 0.4f;
constexpr float kRopeLift = 0.3f;
constexpr int kPotCount = 5;
// Used here for the printed label alone; changing it does not change a score in this code.
constexpr int kPotValue = 10;

struct Extension {
  int id;
  std::function<void(engine::Engine&)> fn;
};

// A static inside a function exists from its first use, so extensions can be added even during
// static initialisation.
std::vector<Extension>& Extensions() {
  static std::vector<Extension> extensions;
  return extensions;
}

// Ids are not handed out again after a removal, so an old id cannot remove somebody else's
// extension.
int nextExtensionId = 1;

// Gives null when there is no renderer; the scene is then still built, with empty pictures.
std::shared_ptr<engine::Sprite> Picture(engine::Engine& e, const char* name) {
  auto* renderer = e.GetSystem<engine::Renderer>();
  return renderer ? renderer->GetSprite(name) : nullptr;
}

engine::SpriteRenderer* AddPicture(engine::Engine& e, GameObject* object, const char* name, int order) {
  auto* sr = object->AddComponent<engine::SpriteRenderer>();
  sr->sprite = Picture(e, name);
  sr->sortingOrder = order;
  return sr;
}

// The box is a trigger, so it reports overlaps without pushing anything; stopping or bouncing a
// ball is left to the game's own code.
engine::BoxCollider2D* AddTriggerBox(GameObject* object, Vec2 size, Vec2 offset = {}) {
  auto* box = object->AddComponent<engine::BoxCollider2D>();
  box->SetTrigger(true);
  box->SetSize(size);
  box->SetOffset(offset);
  return box;
}

// The ball carries two colliders, and a fresh copy starts with the box on and the circle off. Its
// layer is the one the aim line searches for balls. No picture is set here.
GameObject* BuildBallTemplate(engine::Engine& e) {
  GameObject* object = e.CreateObject(creatorBall::kBallTemplate);
  object->SetTag("Ball");
  object->SetLayer(engine::kLayerBall);
  object->AddComponent<engine::SpriteRenderer>();
  AddTriggerBox(object, {Ball::kBoardBox, Ball::kBoardBox});
  auto* circle = object->AddComponent<engine::CircleCollider2D>();
  circle->SetTrigger(true);
  circle->SetRadius(Ball::kFlightRadius);
  circle->SetEnabled(false);
  object->AddComponent<Ball>();
  object->AddComponent<bouncer>();
  return object;
}

// The mesh layer matters to aiming: DrawLine masks it out when tracing a path and searches it
// alone when looking for a free cell under the ceiling.
GameObject* BuildCellTemplate(engine::Engine& e) {
  GameObject* object = e.CreateObject(creatorBall::kCellTemplate);
  object->SetTag("Mesh");
  object->SetLayer(engine::kLayerMesh);
  // The cell's scale is the grid pitch; its unit box then covers exactly its share of the board.
  object->transform().SetLocalScale({creatorBall::kCellWidth, creatorBall::kRowHeight, 1});
  AddTriggerBox(object, {1, 1});
  object->AddComponent<Square>();
  return object;
}

GameObject* BuildDotTemplate(engine::Engine& e) {
  GameObject* object = e.CreateObject(DrawLine::kDotTemplate);
  AddPicture(e, object, "aim_dot", kDotOrder);
  GameObject* light = e.CreateObject("light", object);
  AddPicture(e, light, "aim_glow", kDotOrder - 1);
  auto* point = object->AddComponent<LinePoint>();
  // DrawLine reaches the glow through this reference, so it has to be set on the template. The
  // glow draws one step below its dot and starts switched off.
  point->light = light;
  light->SetActive(false);
  return object;
}

void EnsureItemTable(engine::Engine& e) {
  // Static, so a table made here outlives the scene and is still there when the next level is
  // built.
  static std::unique_ptr<LevelEditorBase> owned;
  if (LevelEditorBase::THIS) return;
  auto* platform = e.GetSystem<engine::Platform>();
  if (!platform) {
    engine::Log::Error("No item table: the game scene has no resources to read it from");
    return;
  }
  owned = std::make_unique<LevelEditorBase>();
  LoadResult result = owned->LoadFromResources(platform->paths().ResourcesDir());
  // A failed read is logged and the build goes on with the table object as it is.
  if (!result) engine::Log::Error("The item table could not be read: " + result.Message());
}

void EnsureLevelRoot(engine::Engine& e) {
  // A root that was set earlier is kept.
  if (!LevelData::ResourceRoot().empty()) return;
  if (auto* platform = e.GetSystem<engine::Platform>()) LevelData::SetResourceRoot(platform->paths().ResourcesDir());
}

// What falls or flies touches only what its rules need.
void SetUpPhysics(engine::Engine& e) {
  auto* physics = e.GetSystem<engine::Physics2D>();
  if (!physics) physics = &e.AddSystem<engine::Physics2D>();
  using engine::kLayerBall, engine::kLayerBorder, engine::kLayerFalling, engine::kLayerMesh, engine::kLayerNewBall,
      engine::kLayerDefault;
  // Shot balls find cells by queries, never by contact; the three balls of a triple shot pass each other.
  physics->IgnoreLayerCollision(kLayerNewBall, kLayerMesh);
  physics->IgnoreLayerCollision(kLayerNewBall, kLayerNewBall);
  // The pots are given no layer of their own and so stay on the default one; this rule lets shots
  // pass them.
  physics->IgnoreLayerCollision(kLayerNewBall, kLayerDefault);
  // Falling balls drop through everything but the pots.
  for (int layer : {kLayerBall, kLayerMesh, kLayerFalling, kLayerBorder, kLayerNewBall}) {
    // The default layer is absent from the list because the pots are on it; adding it would let
    // falling balls drop through them.
    physics->IgnoreLayerCollision(kLayerFalling, layer);
  }
}

GameObject* MakeSlot(engine::Engine& e, const char* name, Vec3 at, const char* ring, float ringScale) {
  GameObject* slot = e.CreateObject(name);
  slot->transform().SetPosition(at);
  // The ring is a child so that its scale does not touch the slot. Its name, the slot's name plus
  // "Ring", is looked up again for boxFirst. The slot gets no collider, so cell casts do not find
  // it.
  GameObject* picture = e.CreateObject(std::string(name) + "Ring", slot);
  picture->transform().SetLocalScale(ringScale);
  AddPicture(e, picture, ring, kSlotOrder);
  slot->AddComponent<Square>();
  return slot;
}

}  // namespace

// Each check lets this run at every scene build without registering a template twice.
void RegisterBoardTemplates(engine::Engine& engine) {
  if (!engine.HasTemplate(creatorBall::kBallTemplate))
    engine.RegisterTemplate(creatorBall::kBallTemplate, BuildBallTemplate);
  if (!engine.HasTemplate(creatorBall::kCellTemplate))
    engine.RegisterTemplate(creatorBall::kCellTemplate, BuildCellTemplate);
  if (!engine.HasTemplate(DrawLine::kDotTemplate)) engine.RegisterTemplate(DrawLine::kDotTemplate, BuildDotTemplate);
  RegisterPetTemplates(engine);
}

void BuildGameScene(engine::Engine& engine) {
  SetUpPhysics(engine);
  RegisterBoardTemplates(engine);
  EnsureItemTable(engine);
  EnsureLevelRoot(engine);
  // The flag is static and survives a scene change, so a wait left over from the previous board is
  // cleared here.
  Square::waitForAnim = false;

  // Camera: the half-height rule of CameraSize.
  GameObject* cam = engine.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->transform().SetPosition({0, 0, BoardLayout::kCameraZ});
  auto* camera = cam->AddComponent<engine::Camera>();
  camera->backgroundColor = Color::Hex(0x7FD3FF);
  cam->AddComponent<CameraSize>();
  // Read after CameraSize has been added, since the background and the rails are sized from the
  // fitted view.
  const engine::Rect view = camera->worldRect();

  GameObject* background = engine.CreateObject("Background");
  background->transform().SetPosition({0, 0, 50});
  // The largest of the three ratios covers the view both ways without shrinking the picture. A
  // view 16.56 units high gives 16.56 / 13.796, a scale of about 1.2, unless the width asks for
  // more.
  background->transform().SetLocalScale(
      std::max({1.0f, view.w / (2 * BoardLayout::kFieldHalfWidth), view.h / kBackgroundHeight}));
  AddPicture(engine, background, "bg_board", kBackgroundOrder);

  // Side walls: their inner faces are the bounce lines; the rails are drawn at the field's edges.
  for (float side : {-1.0f, 1.0f}) {
    GameObject* wall = engine.CreateObject(side < 0 ? "LeftBorder" : "RightBorder");
    wall->SetLayer(engine::kLayerBorder);
    // The centre lies half a thickness outside kWallInner, which puts the inner face exactly on
    // it.
    wall->transform().SetPosition({side * (BoardLayout::kWallInner + kWallThickness / 2), 0, 0});
    AddTriggerBox(wall, {kWallThickness, kWallHeight});
    GameObject* rail = engine.CreateObject("Rail", wall);
    // A world position, as the rail's parent is already off centre. Moving in by half the rail's
    // width, 0.097, sets its outer edge flush with the field's edge.
    rail->transform().SetPosition({side * (BoardLayout::kFieldHalfWidth - kRailWidth / 2), 0, 0});
    auto* sliced = rail->AddComponent<SlicedSprite>();
    sliced->sprite = Picture(engine, "wall_rail");
    sliced->size = {kRailWidth, view.h};
    sliced->sortingOrder = kRailOrder;
  }

  // The board: cells under "-Meshes", balls under "-Ball", and the ceiling, all scrolled together.
  GameObject* meshes = engine.CreateObject("-Meshes");
  engine.CreateObject("-Ball", meshes);
  // WallCase recognises the ceiling by this name; under another name it would be treated as a side
  // wall and the path would bounce off it.
  GameObject* top = engine.CreateObject("TopBorder", meshes);
  top->SetLayer(engine::kLayerBorder);
  top->transform().SetLocalPosition({0, BoardLayout::kCeilingY, 0});
  // Raised by half its thickness, the box has its lower face at kCeilingY and reaches 0.4 above
  // it.
  AddTriggerBox(top, {2 * BoardLayout::kWallInner, kCeilingThickness}, {0, kCeilingThickness / 2});
  GameObject* rope = engine.CreateObject("Rope", top);
  rope->transform().SetLocalPosition({-BoardLayout::kFieldHalfWidth, kRopeLift, 0});
  auto* tiled = rope->AddComponent<TiledSprite>();
  tiled->sprite = Picture(engine, "ceiling_rope");
  tiled->width = 2 * BoardLayout::kFieldHalfWidth;
  tiled->sortingOrder = kRopeOrder;

  // It shares the border layer with the walls, and DrawLine skips it by name so that the aim
  // passes through.
  GameObject* gameOver = engine.CreateObject("GameOverBorder");
  gameOver->SetLayer(engine::kLayerBorder);
  gameOver->transform().SetPosition({0, BoardLayout::kGameOverY, 0});
  AddTriggerBox(gameOver, {2 * BoardLayout::kFieldHalfWidth, 0.1f});

  // Launcher: the catapult and the next two slots, the swap target between them.
  GameObject* catapult = MakeSlot(engine, "boxCatapult", BoardLayout::kCatapult, "launcher", 1.0f);
  GameObject* second = MakeSlot(engine, "boxSecond", BoardLayout::kSecond, "launcher_slot", 1.0f);
  GameObject* first = MakeSlot(engine, "boxFirst", BoardLayout::kFirst, "launcher_slot", 0.85f);
  auto* catapultSlot = catapult->GetComponent<Square>();
  auto* secondSlot = second->GetComponent<Square>();
  auto* firstSlot = first->GetComponent<Square>();
  // The slots form a chain from the catapult to boxSecond to boxFirst, each holding a reference to
  // the one behind it.
  catapultSlot->boxSecond = secondSlot;
  secondSlot->boxFirst = firstSlot;
  firstSlot->slotRing = first->FindChild("boxFirstRing");
  if (GameObject* ring = firstSlot->slotRing.get()) ring->SetActive(false);
  GameObject* aimEffect = engine.CreateObject("aim_boost_effect", catapult);
  aimEffect->transform().SetLocalScale(3.2f);
  AddPicture(engine, aimEffect, "aim_glow", kSlotOrder + 1)->color = Color::Hex(0xFFE066);
  aimEffect->SetActive(false);
  catapultSlot->aim_boost_effect = aimEffect;

  GameObject* change = engine.CreateObject("Change");
  change->transform().SetPosition(BoardLayout::kChange);
  change->transform().SetLocalScale(0.9f);
  AddPicture(engine, change, "swap_arrows", kChangeOrder);

  // Pots along the bottom, each showing what a ball in it scores.
  for (int i = 0; i < kPotCount; ++i) {
    GameObject* pot = engine.CreateObject("Pot" + std::to_string(i));
    // Integer division makes the middle index 2, so the five pots stand at -2 to 2 spacings around
    // the centre. An even count would sit off centre.
    const float x = BoardLayout::kPotSpacing * static_cast<float>(i - kPotCount / 2);
    pot->transform().SetPosition({x, BoardLayout::kPotY, 0});
    AddPicture(engine, pot, ("pot_" + std::to_string(i)).c_str(), kPotOrder);
    // Centred 0.2 up and 0.5 high, the box covers from 0.05 below the pot's origin to 0.45 above
    // it.
    AddTriggerBox(pot, {1.0f, 0.5f}, {0, 0.2f});
    GameObject* value = engine.CreateObject("Value", pot);
    value->transform().SetLocalPosition({0, -0.12f, 0});
    auto* text = value->AddComponent<engine::WorldText>();
    text->text = std::to_string(kPotValue);
    text->worldSize = 0.3f;
    text->sortingOrder = kPotOrder + 1;
    text->style.align = engine::TextAlign::Center;
    text->style.bold = true;
    text->style.color = Color::Hex(0x7A4A1E);
  }

  engine.CreateObject("CanvasScore");
  // Created after the launcher, because its Start looks up boxCatapult by name. ReleaseMayShoot
  // finds this object by its own name.
  engine.CreateObject("DrawLine")->AddComponent<DrawLine>();

  // The session, then the builder, which reads the session as it builds.
  GameObject* main = engine.CreateObject("Main");
  main->AddComponent<GameEvent>();
  auto* session = main->AddComponent<mainscript>();
  // The same constants place the walls, so the session's borders agree with the colliders.
  session->leftBorder = -BoardLayout::kWallInner;
  session->rightBorder = BoardLayout::kWallInner;
  session->bottomBorder = BoardLayout::kBottomBorder;
  session->gameOverBorder = BoardLayout::kGameOverY;
  GameObject* creator = engine.CreateObject("Creator");
  creator->transform().SetPosition({BoardLayout::kGridX0, BoardLayout::kGridY0, 0});
  session->creatorBall = creator->AddComponent<creatorBall>();

  // A copy is walked, so an extension may add or remove extensions while it runs; such changes
  // count from the next build.
  std::vector<Extension> extensions = Extensions();
  for (const Extension& ext : extensions) ext.fn(engine);
}

bool OpenLevel(engine::Engine& engine, int level) {
  // Refused before anything is touched, so the requested level and the running scene stay as they
  // were. There is no upper limit check here.
  if (level < 1) {
    engine::Log::Error("OpenLevel: no level " + std::to_string(level));
    return false;
  }
  if (!engine.HasScene("Game")) engine.RegisterScene("Game", BuildGameScene);
  // Set before the load, so that the number is in place when the scene's builder is created.
  creatorBall::requestedLevel = level;
  return engine.LoadScene("Game");
}

// Takes effect at the next scene build; a scene already standing is not changed. The returned id
// is what removal needs.
int AddGameSceneExtension(std::function<void(engine::Engine&)> extension) {
  const int id = nextExtensionId++;
  Extensions().push_back({id, std::move(extension)});
  return id;
}

// An unknown id removes nothing.
void RemoveGameSceneExtension(int id) {
  std::erase_if(Extensions(), [id](const Extension& e) { return e.id == id; });
}
