#pragma once
// The drawing system: a window (SDL2, accelerated where a GPU is, else software) or a headless
// software surface, sprite and font assets, world drawing through the main camera, overlays (the
// interface draws in one), and PNG capture of any frame. SDL is called only inside engine/render.
//
// A frame is first recorded as a list of drawing commands (the primitives below), then drawn. A
// window draws only frames whose list differs from the last drawn one (RenderMode::Changed), and
// with the software back end only where they differ: a resting screen costs no drawing at all.

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/System.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {

class Camera;
class Drawable;

// Which back end draws a window.
enum class WindowBackend {
  Auto,         // the accelerated one where a GPU draws, else the software one
  Software,     // SDL's software renderer: no GPU, no GL library loaded
  Accelerated,  // SDL's accelerated renderer (GL), even when GL itself draws in software
};

struct RendererDef {
  int width = 540;
  int height = 960;
  bool window = false;  // false: headless, drawn into memory
  std::string title = "FizzBlast";
  bool vsync = true;
  // A font file; empty finds the CJK font through fontconfig.
  std::string fontPath;
  // For a window; the environment variable FIZZ_RENDERER (software, accelerated, auto) overrides it.
  WindowBackend backend = WindowBackend::Auto;
};

enum class RenderMode {
  Always,    // draw every frame in full
  OnDemand,  // draw only frames that are captured (fast headless runs)
  Changed,   // draw only frames whose picture changed, and with the software back end only the
             // parts that changed (windows; tests of what a frame draws)
};

// What the drawing phases did, for tests and measurements.
struct FrameStats {
  std::uint64_t frames = 0;   // drawing phases
  std::uint64_t drawn = 0;    // frames drawn, in full or in part
  std::uint64_t partial = 0;  // of those, drawn only where they changed
  std::uint64_t pixels = 0;   // pixels drawn over, summed
  std::uint64_t presents = 0;  // frames (or their changed parts) shown in the window
};

class Renderer : public EngineSystem {
 public:
  explicit Renderer(RendererDef def = {});
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // False when the back end could not start; the reason is in the log.
  bool ok() const;
  bool windowed() const { return def_.window; }
  // The SDL back end that draws ("software", "opengl", ...) and whether a GPU does the drawing.
  const std::string& backendName() const { return backendName_; }
  bool accelerated() const { return accelerated_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Assets -----------------------------------------------------------------------------------------
  // Loaded once per path; nullptr and an error line when the file is missing or broken.
  std::shared_ptr<Texture> LoadTexture(const std::string& path);
  // A whole picture as one sprite.
  std::shared_ptr<Sprite> LoadSprite(const std::string& path, float pixelsPerUnit = 100);
  // Reads an atlas index ({"image": ..., "sprites": {name: {x,y,w,h,pivotX,pivotY,ppu,border}}})
  // and registers its sprites by name. False on a missing or malformed index or image header. The
  // image is decoded on the first draw of one of its sprites (a broken image body is logged then).
  bool LoadAtlas(const std::string& indexPath);
  // Loads every atlas index (*.json) of a folder, in name order; returns how many loaded. A missing
  // folder loads nothing (the caller decides whether that is worth a warning).
  int LoadAtlasFolder(const std::string& dir);
  // A registered sprite, or nullptr (with one warning per missing name).
  std::shared_ptr<Sprite> GetSprite(std::string_view name);
  bool HasSprite(std::string_view name) const;
  // Registers (or replaces) a sprite under a name, e.g. one made at run time.
  void RegisterSprite(const std::string& name, std::shared_ptr<Sprite> sprite);
  std::vector<std::string> SpriteNames() const;
  // A texture from RGBA8 pixels (row-major, top row first).
  std::shared_ptr<Texture> CreateTexture(int width, int height, const std::uint8_t* rgba);

  // Sorting layers, back to front. "Default" is always there.
  void SetSortingLayers(std::vector<std::string> layers);
  int SortingLayerIndex(std::string_view name) const;

  // Drawing in screen pixels, origin top-left (used by drawables and the interface) --------------
  void FillRect(Rect px, Color color);
  void DrawTexture(const Texture& texture, Rect srcPx, Rect dstPx, Color tint, float angleDegrees = 0,
                   Vec2 centerPx = {}, bool flipX = false, bool flipY = false);
  void DrawSprite(const Sprite& sprite, Rect dstPx, Color tint, float angleDegrees = 0, Vec2 centerPx = {},
                  bool flipX = false, bool flipY = false);
  // Nine-slice: corners keep their size, edges and centre stretch. borderScale scales the border.
  void DrawSliced(const Sprite& sprite, Rect dstPx, Color tint, float borderScale = 1);
  // A horizontal or radial-free fill: draws the left fraction (0..1) of the sprite.
  void DrawFilled(const Sprite& sprite, Rect dstPx, Color tint, float amount, bool horizontal = true);
  // Text laid out inside dstPx; lines break at '\n' and, with wrap, at the box width.
  void DrawText(std::string_view utf8, Rect dstPx, const TextStyle& style);
  // Size in pixels the text takes (maxWidth <= 0: no wrapping).
  Vec2 MeasureText(std::string_view utf8, const TextStyle& style, float maxWidth = 0);
  void PushClip(Rect px);
  void PopClip();

  // World <-> screen through the main camera ------------------------------------------------------
  Camera* mainCamera() const;
  void AddCamera(Camera* camera);
  void RemoveCamera(Camera* camera);
  // World point to pixels with origin top-left.
  Vec2 WorldToPixel(Vec3 world) const;
  float pixelsPerWorldUnit() const;

  void AddDrawable(Drawable* d);
  void RemoveDrawable(Drawable* d);
  // Overlays draw after the world in ascending order (the interface canvases use one).
  int AddOverlay(int order, std::function<void(Renderer&)> draw);
  void RemoveOverlay(int id);

  // Frames -----------------------------------------------------------------------------------------
  void SetRenderMode(RenderMode mode);
  RenderMode renderMode() const { return mode_; }
  // Forgets the last drawn frame: the next one is drawn in full (the window was exposed...).
  void Invalidate() { lastValid_ = false; }
  const FrameStats& frameStats() const { return stats_; }
  // Whether the last drawing phase drew anything.
  bool drewLastFrame() const { return drewLastFrame_; }
  // Seconds between two refreshes of the window's display (1/60 when unknown or headless).
  double displayInterval() const { return displayInterval_; }
  // True when the last drawing phase presented a frame and the present waited for the display.
  bool presentWaited() const { return presentWaited_; }
  // Pixels the fastest-changing drawing command moved or grew by between the last two drawn frames
  // (0 when nothing changed; very large when something appeared or went, or it is not known).
  float lastMotion() const { return lastMotion_; }
  static constexpr float kLargeMotion = std::numeric_limits<float>::max();
  // Seconds since the window last received pointer, touch or key input.
  double secondsSinceInput() const;
  // Waits up to seconds for a window event (returns at once headless); the event stays queued.
  // True when one is waiting.
  bool WaitForEvents(double seconds);
  // Draws the current state now (outside the frame loop) and writes it as a PNG. False on failure.
  bool SaveScreenshot(const std::string& path);
  // Writes the next drawn frame to a PNG at the end of its drawing phase.
  void RequestCapture(std::string path);
  // Number of world drawables submitted in the last drawn frame.
  int lastDrawCount() const { return lastDrawCount_; }
  // Reads the RGBA pixel at (x, y) of the last drawn frame (origin top-left); for tests.
  std::optional<Color> ReadPixel(int x, int y);
  // Every pixel of the target as it is now (nothing is drawn first), ARGB, rows top first.
  bool ReadPixels(std::vector<std::uint32_t>& argb);

  // Window events into the Input system; false when the window asks to close.
  bool PollEvents(Engine& engine);
  void Draw(Engine& engine) override;
  void BeginFrame(Engine& engine) override;
  void ComponentRemoved(Component& component) override;

  // Draws one whole frame into the target (world, then overlays).
  void RenderFrame();

 private:
  struct Impl;
  struct Overlay {
    int id;
    int order;
    std::function<void(Renderer&)> draw;
  };

  void Present();
  void CompactDrawables();
  void CreateWindowRenderer();
  enum class Drawn { Nothing, Parts, Whole };
  // Records the current state as the frame's commands (nothing is drawn yet).
  void RecordFrame();
  // Draws the recorded frame: in full, or (in RenderMode::Changed, with the last frame still on
  // the target) not at all when equal to it, else where it differs from it.
  Drawn DrawRecorded(bool full);
  // The differing parts, for a software target; false when they are most of the screen.
  bool DrawChangedParts();
  // As LoadTexture, but a PNG is only sized now and decoded on its first draw.
  std::shared_ptr<Texture> LoadTextureDeferred(const std::string& path);

  RendererDef def_;
  std::unique_ptr<Impl> impl_;
  int width_ = 0;
  int height_ = 0;
  RenderMode mode_ = RenderMode::Always;
  std::vector<std::string> sortingLayers_{"Default"};
  std::vector<Camera*> cameras_;
  // Registration order, with nullptr in the slots of removed drawables until CompactDrawables.
  std::vector<Drawable*> drawables_;
  std::size_t liveDrawables_ = 0;
  std::vector<Overlay> overlays_;
  int nextOverlayId_ = 1;
  std::unordered_map<std::string, std::shared_ptr<Texture>> textures_;
  std::unordered_map<std::string, std::shared_ptr<Sprite>> sprites_;
  std::unordered_map<std::string, bool> warnedMissing_;
  std::string pendingCapture_;
  int lastDrawCount_ = 0;
  bool drewThisFrame_ = false;
  std::string backendName_;
  bool accelerated_ = false;
  bool vsync_ = false;
  double displayInterval_ = 1.0 / 60.0;
  bool presentWaited_ = false;
  bool drewLastFrame_ = false;
  float lastMotion_ = kLargeMotion;
  std::chrono::steady_clock::time_point lastInput_ = std::chrono::steady_clock::now();
  // The last drawn frame is what the target holds (its commands are kept for the next compare).
  bool lastValid_ = false;
  FrameStats stats_;
};

// Finds a font file for a family through fontconfig; empty when none.
std::string FindFontFile(const std::string& family);

// Whether a GL renderer string names a driver that draws on the CPU (llvmpipe, softpipe, swrast):
// no GPU draws there, and SDL's software renderer is the cheaper back end.
bool IsSoftwareGlRenderer(std::string_view glRenderer);
// A value of FIZZ_RENDERER: "software", "accelerated" or "auto", in any case; nullopt otherwise.
std::optional<WindowBackend> ParseWindowBackend(std::string_view value);

}  // namespace engine
