#pragma once
// The drawing system: a window (SDL2, accelerated) or a headless software surface, sprite and font
// assets, world drawing through the main camera, overlays (the interface draws in one), and PNG
// capture of any frame. SDL is called only inside engine/render.

#include <functional>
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

struct RendererDef {
  int width = 540;
  int height = 960;
  bool window = false;  // false: headless, drawn into memory
  std::string title = "FizzBlast";
  bool vsync = true;
  // A font file; empty finds the CJK font through fontconfig.
  std::string fontPath;
};

enum class RenderMode {
  Always,    // draw every frame (windows)
  OnDemand,  // draw only frames that are captured (fast headless runs)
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
  void SetRenderMode(RenderMode mode) { mode_ = mode; }
  RenderMode renderMode() const { return mode_; }
  // Draws the current state now (outside the frame loop) and writes it as a PNG. False on failure.
  bool SaveScreenshot(const std::string& path);
  // Writes the next drawn frame to a PNG at the end of its drawing phase.
  void RequestCapture(std::string path);
  // Number of world drawables submitted in the last drawn frame.
  int lastDrawCount() const { return lastDrawCount_; }
  // Reads the RGBA pixel at (x, y) of the last drawn frame (origin top-left); for tests.
  std::optional<Color> ReadPixel(int x, int y);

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
};

// Finds a font file for a family through fontconfig; empty when none.
std::string FindFontFile(const std::string& family);

}  // namespace engine
