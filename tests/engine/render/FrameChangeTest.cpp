// What a frame draws in RenderMode::Changed (the mode of windows), through the headless host: a
// resting frame draws nothing, anything that changes the picture draws the next frame, a change
// is drawn only where it is, and a frame drawn in parts is exactly the frame drawn whole.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Selectable.h"
#include "engine/canvas/Text.h"
#include "engine/effects/ParticleBurst.h"
#include "engine/effects/SpriteAnimator.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/testing/TestHost.h"
#include "engine/tween/Tweens.h"

namespace engine {
namespace {

// A w x h picture with a colour ramp and soft edges, so that scaling, turning and blending show in
// every pixel.
std::shared_ptr<Sprite> Picture(Renderer& r, int w, int h, float ppu = 20) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * 4));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>((y * w + x) * 4);
      px[i] = static_cast<std::uint8_t>(255 * x / std::max(1, w - 1));
      px[i + 1] = static_cast<std::uint8_t>(255 * y / std::max(1, h - 1));
      px[i + 2] = static_cast<std::uint8_t>((x * 7 + y * 13) % 256);
      const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      px[i + 3] = edge ? 96 : 255;
    }
  }
  auto s = std::make_shared<Sprite>();
  s->texture = r.CreateTexture(w, h, px.data());
  s->w = w;
  s->h = h;
  s->pixelsPerUnit = ppu;
  s->border = {3, 3, 3, 3};
  return s;
}

// A small world and interface: a camera, sprites drawn scaled and turned, a canvas with a masked
// sliced image, a text and a button. 200 x 300 pixels; 30 pixels per world unit.
struct Scene {
  TestHost host{Def()};
  std::shared_ptr<Sprite> picture;
  SpriteRenderer* mover = nullptr;
  SpriteRenderer* spinner = nullptr;
  Image* masked = nullptr;
  Text* label = nullptr;
  Button* button = nullptr;

  Scene() {
    Renderer& r = renderer();
    r.SetRenderMode(RenderMode::Changed);
    picture = Picture(r, 16, 12);
    GameObject* cam = engine().CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    auto* camera = cam->AddComponent<Camera>();
    camera->orthographicSize = 5;
    camera->backgroundColor = Color::Hex(0x336699);
    GameObject* back = engine().CreateObject("back");
    back->transform().SetLocalScale(Vec3{6, 9, 1});
    back->AddComponent<SpriteRenderer>()->sprite = picture;
    mover = AddSprite("mover", {-1, 1, 0}, 1.7f);
    spinner = AddSprite("spinner", {1, -2, 0}, 1.3f);
    spinner->transform().SetLocalRotation(30);

    GameObject* canvas = CreateUIObject(engine(), "Canvas", nullptr);
    canvas->AddComponent<Canvas>();
    GameObject* window = Box("window", canvas, {0, 60}, {120, 50});
    window->AddComponent<RectMask>();
    GameObject* panel = Box("panel", window, {10, 5}, {150, 70});
    masked = panel->AddComponent<Image>();
    masked->sprite = picture;
    masked->type = Image::Type::Sliced;
    label = Box("label", canvas, {0, -40}, {180, 40})->AddComponent<Text>();
    label->text = "Level 12";
    label->fontSize = 24;
    GameObject* b = Box("button", canvas, {0, -110}, {90, 40});
    b->AddComponent<Image>()->sprite = picture;
    button = b->AddComponent<Button>();
    Settle();
  }

  static TestHostDef Def() {
    TestHostDef def;
    def.width = 200;
    def.height = 300;
    return def;
  }
  Engine& engine() { return host.engine(); }
  Renderer& renderer() { return host.renderer(); }

  SpriteRenderer* AddSprite(const std::string& name, Vec3 at, float scale) {
    GameObject* o = engine().CreateObject(name);
    o->transform().SetPosition(at);
    o->transform().SetLocalScale(scale);
    auto* sr = o->AddComponent<SpriteRenderer>();
    sr->sprite = picture;
    sr->sortingOrder = 1;
    return sr;
  }
  GameObject* Box(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size) {
    GameObject* o = CreateUIObject(engine(), name, parent);
    auto* rt = o->GetComponent<RectTransform>();
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(pos);
    return o;
  }
  // Frames until one draws nothing.
  void Settle() {
    for (int i = 0; i < 120; ++i) {
      host.Step();
      if (!renderer().drewLastFrame()) return;
    }
    FAIL() << "the scene never came to rest";
  }
  // How many of the next frames draw.
  int DrawnIn(int frames) {
    const auto before = renderer().frameStats().drawn;
    host.Step(frames);
    return static_cast<int>(renderer().frameStats().drawn - before);
  }
  std::vector<std::uint32_t> Pixels() {
    std::vector<std::uint32_t> px;
    EXPECT_TRUE(renderer().ReadPixels(px));
    return px;
  }
  // The picture drawn whole from the current state, for comparing.
  std::vector<std::uint32_t> DrawnWhole() {
    renderer().Invalidate();
    renderer().RenderFrame();
    return Pixels();
  }
  Vec2 ButtonCentre() { return button->gameObject().GetComponent<RectTransform>()->ScreenRect().center(); }
};

TEST(FrameChange, ARestingFrameDrawsNothing) {
  Scene scene;
  const FrameStats before = scene.renderer().frameStats();
  scene.host.Step(60);
  const FrameStats& after = scene.renderer().frameStats();
  EXPECT_EQ(after.frames - before.frames, 60u);
  EXPECT_EQ(after.drawn, before.drawn);
  EXPECT_EQ(after.pixels, before.pixels);
  // A pointer moving over nothing that answers it changes nothing either.
  scene.host.PointerMove({20, 20});
  EXPECT_EQ(scene.DrawnIn(3), 0);
}

// Each change to the picture draws the very next frame; once it is over the frames rest again.
TEST(FrameChange, EveryKindOfChangeDrawsTheNextFrame) {
  struct Case {
    const char* name;
    std::function<void(Scene&)> change;
  };
  const Case cases[] = {
      {"a tween moves a sprite", [](Scene& s) { tween::Move(s.mover->gameObject(), {1.5f, 2, 0}, 0.3f); }},
      {"an animation turns a sprite",
       [](Scene& s) {
         auto* animator = s.spinner->gameObject().AddComponent<SpriteAnimator>();
         AnimationClip turn;
         turn.rotation = {{0, 30}, {0.3f, 120}};
         animator->AddClip("turn", std::move(turn));
         animator->Play("turn");
       }},
      {"particles burst",
       [](Scene& s) {
         GameObject* o = s.engine().CreateObject("burst");
         o->AddComponent<ParticleBurst>()->def.count = 6;
       }},
      {"a press on a button tints it", [](Scene& s) { s.host.PointerDown(s.ButtonCentre()); }},
      {"a text changes", [](Scene& s) { s.label->text = "Level 13"; }},
      {"a colour changes", [](Scene& s) { s.mover->color = Color{1, 0.5f, 0.5f, 1}; }},
      {"a sprite is switched off", [](Scene& s) { s.spinner->SetEnabled(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    ASSERT_EQ(scene.DrawnIn(5), 0);
    c.change(scene);
    scene.host.Step();
    EXPECT_TRUE(scene.renderer().drewLastFrame());
    scene.host.RunFor(1.0f);
    EXPECT_EQ(scene.DrawnIn(10), 0);
  }
}

TEST(FrameChange, AnAnimationKeepsDrawingWhileItRuns) {
  Scene scene;
  tween::Move(scene.mover->gameObject(), {1.5f, -3, 0}, 1.0f).SetEase(Ease::Linear);
  // 4.5 units of 30 pixels in a second, evenly: a new pixel every frame.
  EXPECT_EQ(scene.DrawnIn(50), 50);
  scene.host.RunFor(0.5f);
  EXPECT_EQ(scene.DrawnIn(20), 0);
}

// A change slower than a pixel a frame is drawn when it reaches the next pixel, not before: what a
// frame is compared by is what it draws.
TEST(FrameChange, MotionBelowAPixelDrawsOnlyWhenAPixelChanges) {
  Scene scene;
  GameObject& o = scene.mover->gameObject();
  const Vec3 start = o.transform().position();
  int drawn = 0;
  for (int i = 1; i <= 40; ++i) {
    // A tenth of a pixel each frame.
    o.transform().SetPosition(start + Vec3{static_cast<float>(i) * 0.1f / 30, 0, 0});
    drawn += scene.DrawnIn(1);
  }
  EXPECT_GE(drawn, 3);
  EXPECT_LE(drawn, 5);
}

TEST(FrameChange, AChangeIsDrawnOnlyWhereItIs) {
  Scene scene;
  const std::uint64_t screen = 200 * 300;
  const FrameStats before = scene.renderer().frameStats();
  tween::MoveX(scene.mover->gameObject(), 0, 0.5f);
  scene.host.Step(10);
  const FrameStats& after = scene.renderer().frameStats();
  EXPECT_EQ(after.drawn - before.drawn, 10u);
  EXPECT_EQ(after.partial - before.partial, 10u);
  // The sprite is about 41 x 31 pixels: its old and new places, not the screen.
  EXPECT_LT((after.pixels - before.pixels) / 10, screen / 10);
  // Off the screen, a moving sprite changes no pixel at all.
  scene.host.RunFor(1);
  scene.mover->transform().SetPosition({40, 0, 0});
  scene.host.Step();
  EXPECT_EQ(scene.DrawnIn(1), 0);
  scene.mover->transform().SetPosition({50, 3, 0});
  EXPECT_EQ(scene.DrawnIn(1), 0);
}

// Frames drawn only where they changed, over many frames of moving, turning, scaling, masked and
// appearing things, leave exactly the picture that drawing each whole gives.
TEST(FrameChange, AFrameDrawnInPartsIsTheFrameDrawnWhole) {
  Scene scene;
  tween::Move(scene.mover->gameObject(), {2.3f, -3.1f, 0}, 0.8f);
  tween::Rotate(scene.spinner->gameObject(), 400, 0.8f);
  tween::Scale(scene.spinner->gameObject(), 2.1f, 0.8f);
  const std::uint64_t partsBefore = scene.renderer().frameStats().partial;
  for (int frame = 0; frame < 48; ++frame) {
    SCOPED_TRACE(frame);
    auto* rt = scene.masked->gameObject().GetComponent<RectTransform>();
    rt->SetAnchoredPosition({10 + static_cast<float>(frame) * 1.3f, 5 - static_cast<float>(frame) * 0.7f});
    if (frame % 9 == 0) scene.label->text = "Level " + std::to_string(frame);
    if (frame % 12 == 5) scene.button->gameObject().SetActive(!scene.button->gameObject().activeSelf());
    scene.host.Step();
    if (frame % 4 != 3) continue;
    const std::vector<std::uint32_t> parts = scene.Pixels();
    const std::vector<std::uint32_t> whole = scene.DrawnWhole();
    ASSERT_EQ(parts.size(), whole.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) differing += parts[i] != whole[i];
    ASSERT_EQ(differing, 0u);
  }
  // Most frames were drawn in parts, so the comparison above was about them.
  EXPECT_GE(scene.renderer().frameStats().partial - partsBefore, 24u);
}

TEST(FrameChange, SoftwareGlDriversMeanNoGpu) {
  struct Case {
    const char* gl;
    bool software;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa DRI swrast", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSoftwareGlRenderer(c.gl), c.software) << c.gl;
}

TEST(FrameChange, TheBackendOverrideIsReadStrictly) {
  EXPECT_EQ(ParseWindowBackend("software"), WindowBackend::Software);
  EXPECT_EQ(ParseWindowBackend("Accelerated"), WindowBackend::Accelerated);
  EXPECT_EQ(ParseWindowBackend("AUTO"), WindowBackend::Auto);
  for (const char* bad : {"", "gl", "soft", "software ", "opengl"}) EXPECT_FALSE(ParseWindowBackend(bad).has_value()) << bad;
}

}  // namespace
}  // namespace engine
