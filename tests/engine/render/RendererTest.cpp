/*
 * Draws small scenes into a 100 by 200 pixel target and judges them mostly by reading pixels back.
 * The fixture sets up an engine with one camera, Solid makes opaque coloured sprites, Place puts
 * them into the scene, and At renders a frame before it samples, so a reading shows the scene as
 * it stands at that call. Further cases check coordinate mapping, load errors, the screenshot
 * header and text measurement through return values and the log.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Runtime.h"

namespace engine {
namespace {

// A 2x2 sprite of one colour made at run time.
std::shared_ptr<Sprite> Solid(Renderer& r, std::uint8_t red, std::uint8_t green, std::uint8_t blue, float ppu = 2) {
  // Four pixels of four bytes give the 16 bytes. Alpha is fixed at 255, so a sprite drawn later
  // fully hides what lies under it.
  std::array<std::uint8_t, 16> px{};
  for (std::size_t i = 0; i < px.size(); i += 4) {
    px[i] = red;
    px[i + 1] = green;
    px[i + 2] = blue;
    px[i + 3] = 255;
  }
  auto s = std::make_shared<Sprite>();
  s->texture = r.CreateTexture(2, 2, px.data());
  s->w = 2;
  s->h = 2;
  // With the default of 2, the 2 px sprite is one world unit wide, which is 20 screen pixels under
  // the fixture's camera.
  s->pixelsPerUnit = ppu;
  return s;
}

// The raw pointers are borrowed from the engine and are null until SetUp has run.
struct RenderFixture : ::testing::Test {
  Engine engine;
  Renderer* renderer = nullptr;
  Camera* camera = nullptr;
  void SetUp() override {
    RuntimeDef def;
    def.width = 100;
    def.height = 200;
    InstallSystems(engine, def);
    renderer = engine.GetSystem<Renderer>();
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test draws with
    // a renderer that did not start.
    ASSERT_TRUE(renderer->ok());
    GameObject* cam = engine.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    camera = cam->AddComponent<Camera>();
    // The size is half the visible height: 10 units over 200 px. The 100 px of width then show 5
    // units.
    camera->orthographicSize = 5;  // 200 px tall: 20 px per unit
    camera->backgroundColor = Color::Black();
  }
  // Returns the component so that a test can tint it, scale it or switch it off after the first
  // reading.
  SpriteRenderer* Place(std::shared_ptr<Sprite> s, Vec3 at, const char* layer = "Default", int order = 0) {
    GameObject* o = engine.CreateObject("s");
    o->transform().SetPosition(at);
    auto* sr = o->AddComponent<SpriteRenderer>();
    sr->sprite = std::move(s);
    sr->sortingLayer = layer;
    sr->sortingOrder = order;
    return sr;
  }
  // Rendering comes first, so a change made just before the call is seen. A pixel that cannot be
  // read counts as Color::Clear().
  Color At(int x, int y) {
    renderer->RenderFrame();
    return renderer->ReadPixel(x, y).value_or(Color::Clear());
  }
};

// A nine-slice box drawn at fractional places and scales has no gap between its pieces.
TEST_F(RenderFixture, NineSlicePiecesMeetWithoutGapsAtAnyScale) {
  std::array<std::uint8_t, 12 * 12 * 4> px{};
  px.fill(255);
  auto box = std::make_shared<Sprite>();
  box->texture = renderer->CreateTexture(12, 12, px.data());
  box->w = box->h = 12;
  // Borders of 4 px on a 12 px picture leave a 4 px centre. The picture is all white, so a gap
  // shows up as the dark background.
  box->border = {4, 4, 4, 4};
  struct Case {
    Rect dst;
    float borderScale;
  };
  // The edges are fractional, and so is 4 times each scale (1.824, 3.65 and 5.48), which puts the
  // inner seams between whole pixels.
  const Case cases[] = {{{10.3f, 20.6f, 50.55f, 60.45f}, 0.456f},
                        {{7.5f, 33.25f, 71.7f, 90.9f}, 0.9125f},
                        {{20.2f, 40.4f, 33.3f, 44.4f}, 1.37f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.borderScale);
    const int overlay =
        renderer->AddOverlay(0, [&c, box](Renderer& r) { r.DrawSliced(*box, c.dst, Color::White(), c.borderScale); });
    renderer->RenderFrame();
    int dark = 0;
    // Only pixels well inside the box are tested, since its edge pixels may be partly covered. In
    // the first case y runs from 22 to 79 and x from 12 to 58.
    for (int y = static_cast<int>(std::ceil(c.dst.y)) + 1; y < static_cast<int>(c.dst.y + c.dst.h) - 1; ++y) {
      for (int x = static_cast<int>(std::ceil(c.dst.x)) + 1; x < static_cast<int>(c.dst.x + c.dst.w) - 1; ++x) {
        if (renderer->ReadPixel(x, y).value_or(Color::Clear()).r < 0.9f) ++dark;
      }
    }
    EXPECT_EQ(dark, 0);
    // An overlay left in place would be drawn again in the next pass and could cover a gap there.
    renderer->RemoveOverlay(overlay);
  }
}

TEST_F(RenderFixture, CameraMapsScreenAndWorld) {
  EXPECT_FLOAT_EQ(camera->pixelsPerUnit(), 20);
  // The camera stands at the origin, so the middle of the target is world (0, 0).
  Vec3 w = camera->ScreenToWorldPoint({50, 100});
  EXPECT_NEAR(w.x, 0, 1e-5);
  EXPECT_NEAR(w.y, 0, 1e-5);
  // Pixel (0, 0) is 50 px left of and 100 px below the middle: -50 / 20 = -2.5 and -100 / 20 = -5.
  // Screen y therefore grows upwards.
  Vec3 corner = camera->ScreenToWorldPoint({0, 0});
  EXPECT_NEAR(corner.x, -2.5f, 1e-5);
  EXPECT_NEAR(corner.y, -5, 1e-5);
  // The way back is 50 + 1 * 20 = 70 and 100 + 2 * 20 = 140.
  Vec2 back = camera->WorldToScreenPoint({1, 2, 0});
  EXPECT_NEAR(back.x, 70, 1e-4);
  EXPECT_NEAR(back.y, 140, 1e-4);
  EXPECT_NEAR(camera->worldRect().w, 5, 1e-5);
}

TEST_F(RenderFixture, SpritesSortByLayerThenOrderThenDepth) {
  // Layers are compared before orders, in the sequence given here: the red sprite on "UI" with
  // order -5 still covers the green one on "Balls" with order 100.
  renderer->SetSortingLayers({"Default", "Balls", "UI"});
  // All three cover the centre; the one drawn last wins the pixel.
  Place(Solid(*renderer, 255, 0, 0), {0, 0, 0}, "UI", -5);
  Place(Solid(*renderer, 0, 255, 0), {0, 0, 0}, "Balls", 100);
  Color c = At(50, 100);
  EXPECT_GT(c.r, 0.9f);
  EXPECT_LT(c.g, 0.1f);

  Engine& e = engine;
  (void)e;
  // Both new sprites have order 0 and so beat the red one at -5. Between the two only depth
  // decides, and z = 1 lies in front of z = 5.
  auto* far = Place(Solid(*renderer, 0, 0, 255), {0, 0, 5}, "UI", 0);
  auto* near = Place(Solid(*renderer, 255, 255, 0), {0, 0, 1}, "UI", 0);
  c = At(50, 100);
  EXPECT_GT(c.g, 0.9f);  // yellow: nearer draws over farther
  // Without the yellow sprite the blue one is next in line, still above red.
  near->SetEnabled(false);
  c = At(50, 100);
  EXPECT_GT(c.b, 0.9f);
  (void)far;
}

TEST_F(RenderFixture, ADrawableEnabledAgainDrawsOverItsEquals) {
  auto* red = Place(Solid(*renderer, 255, 0, 0), {0, 0, 0});
  Place(Solid(*renderer, 0, 255, 0), {0, 0, 0});
  EXPECT_GT(At(50, 100).g, 0.9f);  // equal places: the later one is on top
  red->SetEnabled(false);
  EXPECT_GT(At(50, 100).g, 0.9f);
  red->SetEnabled(true);
  EXPECT_GT(At(50, 100).r, 0.9f);  // back at the end of the list
  // Two draws show that red was not listed twice and that green is covered, not dropped.
  EXPECT_EQ(renderer->lastDrawCount(), 2);
}

TEST_F(RenderFixture, AnAtlasPictureIsDecodedOnItsFirstDraw) {
  // A red picture written by the renderer itself, then an atlas naming it.
  const auto dir = std::filesystem::temp_directory_path() / "fizz_lazy_atlas";
  std::filesystem::create_directories(dir);
  auto* painter = Place(Solid(*renderer, 255, 0, 0), {0, 0, 0});
  // One unit scaled by 20 is larger than the 5 by 10 unit view, so the whole saved picture is red.
  painter->transform().SetLocalScale(20);
  renderer->RenderFrame();
  ASSERT_TRUE(renderer->SaveScreenshot((dir / "red.png").string()));
  // The painter must be off from here on, or its own red would pass for the atlas picture.
  painter->SetEnabled(false);
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before LoadAtlas reads it. The sprite is 100 / 20 = 5 by 200 / 20 = 10 units and just fills
  // the view.
  std::ofstream(dir / "red.json")
      << R"({"image": "red.png", "sprites": {"red": {"x": 0, "y": 0, "w": 100, "h": 200, "ppu": 20}}})";
  ASSERT_TRUE(renderer->LoadAtlas((dir / "red.json").string()));
  std::shared_ptr<Sprite> red = renderer->GetSprite("red");
  ASSERT_NE(red, nullptr);
  // The size is known before the pixels are decoded.
  EXPECT_FALSE(red->texture->ready());
  EXPECT_EQ(red->texture->width(), 100);
  EXPECT_LT(At(50, 100).r, 0.1f);  // nothing drawn from the atlas yet: black
  EXPECT_FALSE(red->texture->ready());
  // The first frame that contains the sprite both decodes and shows it; no empty frame comes in
  // between.
  Place(red, {0, 0, 0});
  EXPECT_GT(At(50, 100).r, 0.9f);
  EXPECT_TRUE(red->texture->ready());
  std::filesystem::remove_all(dir);
}

TEST_F(RenderFixture, SpritePivotScaleAndTint) {
  // 2 px at ppu 2 = 1 world unit = 20 screen pixels, centred on (1, 0).
  auto* sr = Place(Solid(*renderer, 255, 255, 255), {1, 0, 0});
  // The tint multiplies the white texture, leaving only green.
  sr->color = Color{0, 1, 0, 1};
  EXPECT_GT(At(70, 100).g, 0.9f);
  EXPECT_LT(At(70, 100).r, 0.1f);
  EXPECT_LT(At(85, 100).g, 0.1f);  // outside the 20 px box
  // At scale 1 the box covers x from 60 to 80; doubled about its centre it covers 50 to 90 and
  // takes in 85.
  sr->transform().SetLocalScale(2);
  EXPECT_GT(At(85, 100).g, 0.9f);
  EXPECT_EQ(renderer->lastDrawCount(), 1);
}

TEST_F(RenderFixture, ScreenshotWritesAPng) {
  Place(Solid(*renderer, 255, 255, 255), {0, 0, 0});
  auto path = std::filesystem::temp_directory_path() / "fizz_render_test.png";
  ASSERT_TRUE(renderer->SaveScreenshot(path.string()));
  std::ifstream in(path, std::ios::binary);
  // A PNG signature is 8 bytes long and carries the letters "PNG" in bytes 1 to 3.
  char magic[8] = {};
  in.read(magic, 8);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  std::filesystem::remove(path);
}

TEST_F(RenderFixture, MissingFilesAndBadAtlasesAreErrorsNotCrashes) {
  // The capture has to exist before the failing calls in order to see their messages.
  LogCapture log;
  EXPECT_EQ(renderer->LoadTexture("/nonexistent/ball.png"), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "/nonexistent/ball.png"));
  auto dir = std::filesystem::temp_directory_path() / "fizz_atlas_test";
  std::filesystem::create_directories(dir);
  {
    // The first file breaks off inside an object. The second is well-formed JSON, but its image
    // path leads out of the atlas's own folder.
    std::ofstream(dir / "bad.json") << "{\"image\": \"x.png\", \"sprites\": {";
    std::ofstream(dir / "escape.json") << R"({"image": "../../etc/passwd", "sprites": {}})";
  }
  EXPECT_FALSE(renderer->LoadAtlas((dir / "bad.json").string()));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "malformed"));
  EXPECT_FALSE(renderer->LoadAtlas((dir / "escape.json").string()));
  // An unknown sprite name gives null and a warning, where a failed load logs an error.
  EXPECT_EQ(renderer->GetSprite("nope"), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "nope"));
  std::filesystem::remove_all(dir);
}

TEST_F(RenderFixture, TextIsDrawnWithCjkGlyphs) {
  TextStyle style;
  style.size = 40;
  Vec2 latin = renderer->MeasureText("Ab", style);
  Vec2 cjk = renderer->MeasureText("泡泡", style);
  EXPECT_GT(latin.x, 10);
  // Two CJK glyphs are about two ems wide when the font has them.
  EXPECT_GT(cjk.x, 60);
  // At size 20 a height above 60 means more than three lines, while no line may be wider than the
  // limit of 60.
  Vec2 wrapped = renderer->MeasureText("one two three four five six", TextStyle{.size = 20, .wrap = true}, 60);
  EXPECT_GT(wrapped.y, 3 * 20);
  EXPECT_LE(wrapped.x, 60);
  // A "\r\n" break is a line break, not a glyph at the end of the line.
  const Vec2 unix = renderer->MeasureText("Level\ndone", style);
  // "Level" is the wider line, so any width given to the "\r" after it would show in x.
  const Vec2 dos = renderer->MeasureText("Level\r\ndone", style);
  EXPECT_EQ(dos.x, unix.x);
  EXPECT_EQ(dos.y, unix.y);
}

}  // namespace
}  // namespace engine
