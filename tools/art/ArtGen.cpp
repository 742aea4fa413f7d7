// artgen: draws every picture of the game and packs them into atlases.
// Usage: artgen <output dir>. Writes <name>.png + <name>.json per atlas, one PNG + JSON per
// background, artsheet.png (every sprite labelled, for people) and manifest.txt (the list of files).

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tools/art/AtlasIndex.h"
#include "tools/art/Painter.h"
#include "tools/art/ShelfPacker.h"
#include "tools/art/Sprite.h"

namespace fs = std::filesystem;

namespace artgen {
namespace {

// Limit for both sides, handed to the packer. The error text in WriteAtlas spells out the same
// number, so change the two together.
constexpr int kMaxAtlasSide = 2048;
// Transparent gap around each sprite, filled with its edge pixels so filtering never bleeds.
constexpr int kPadding = 2;

// Lets a unique_ptr release cairo surfaces, so they are freed even when an exception cuts the work
// short.
struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// The definition is borrowed, not owned: it points into the `defs` list of the same RenderedGroup.
struct RenderedSprite {
  const SpriteDef* def = nullptr;
  Surface surface;
};

// Once rendering has begun, `defs` must not grow or be reordered, as the entries in `sprites`
// point at its elements.
struct RenderedGroup {
  std::string name;
  std::vector<SpriteDef> defs;
  std::vector<RenderedSprite> sprites;
};

Surface NewSurface(int width, int height) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  // On failure cairo returns a surface in an error state rather than null, so the status has to be
  // asked for. A new image surface starts out fully transparent.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot create a " + std::to_string(width) + "x" + std::to_string(height) + " surface");
  }
  return surface;
}

// Turns one definition into pixels at its own size. A size of zero or below, or a missing draw
// function, is refused before any surface is made.
Surface Render(const SpriteDef& def) {
  if (def.width <= 0 || def.height <= 0 || !def.draw) throw std::runtime_error("sprite " + def.name + " has no size");
  Surface surface = NewSurface(def.width, def.height);
  cairo_t* cr = cairo_create(surface.get());
  def.draw(cr, def.width, def.height);
  // A cairo context remembers its first error and ignores later drawing, so one check at the end
  // covers the whole picture. It must be read before the context is destroyed.
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("drawing " + def.name + " failed: " + cairo_status_to_string(status));
  }
  // Finishes pending drawing, which cairo requires before the pixels are read directly, as Blit
  // does.
  cairo_surface_flush(surface.get());
  return surface;
}

void RenderGroup(RenderedGroup& group) {
  for (const SpriteDef& def : group.defs) group.sprites.push_back({&def, Render(def)});
}

// The stride counts bytes and may be larger than width * 4, so the offset is added to the byte
// pointer before the cast to pixels. The product is computed in ptrdiff_t to keep it from
// overflowing an int.
std::uint32_t* Row(cairo_surface_t* surface, int y) {
  return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                          static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface));
}

// Copies the sprite's pixels unchanged to (x, y) and repeats its edge pixels into the padding.
void Blit(cairo_surface_t* atlas, cairo_surface_t* sprite, int x, int y) {
  const int w = cairo_image_surface_get_width(sprite);
  const int h = cairo_image_surface_get_height(sprite);
  // Clamping repeats the outer rows: rows -2 and -1 copy row 0, and rows h and h + 1 copy row h -
  // 1. The caller must leave kPadding free pixels on each side, since nothing is checked here.
  for (int row = -kPadding; row < h + kPadding; ++row) {
    const std::uint32_t* src = Row(sprite, std::clamp(row, 0, h - 1));
    std::uint32_t* dst = Row(atlas, y + row) + x;
    std::memcpy(dst, src, static_cast<std::size_t>(w) * sizeof(std::uint32_t));
    // With w = 10, dst[-1] and dst[-2] take the first pixel and dst[10] and dst[11] the last. In
    // the padding rows this fills the corners too.
    for (int i = 1; i <= kPadding; ++i) {
      dst[-i] = src[0];
      dst[w - 1 + i] = src[w - 1];
    }
  }
}

void WriteText(const fs::path& path, const std::string& text) {
  // Binary mode keeps line ends the same on every platform.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  // Flushing pushes the buffered text out while a failure can still be reported. The destructor
  // would swallow it.
  if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

void WritePng(cairo_surface_t* surface, const fs::path& path) {
  // Blit writes pixels without cairo's knowledge, so cairo is told that its view of the surface
  // may be out of date.
  cairo_surface_mark_dirty(surface);
  const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot write " + path.string() + ": " + cairo_status_to_string(status));
  }
}

// The values are matched to IndexEntry by position, so a field added or moved there must be added
// or moved here. The position is that of the sprite itself, without padding.
IndexEntry EntryFor(const SpriteDef& def, int x, int y) {
  return {def.name, x, y, def.width, def.height, def.pivotX, def.pivotY, def.ppu, def.border};
}

// Packs one group into <name>.png and <name>.json; returns the written file names.
std::vector<std::string> WriteAtlas(const RenderedGroup& group, const fs::path& outDir) {
  std::vector<PackSize> sizes;
  for (const RenderedSprite& sprite : group.sprites) {
    // Sizes go in sprite order, because places[i] is later taken as the place of sprites[i]. A 64
    // x 32 sprite asks for 68 x 36.
    sizes.push_back({sprite.def->width + 2 * kPadding, sprite.def->height + 2 * kPadding});
  }
  const PackResult pack = PackShelves(sizes, kMaxAtlasSide);
  if (!pack.ok) throw std::runtime_error("atlas " + group.name + " does not fit in 2048 x 2048");
  Surface atlas = NewSurface(pack.width, pack.height);
  cairo_surface_flush(atlas.get());
  std::vector<IndexEntry> entries;
  for (std::size_t i = 0; i < group.sprites.size(); ++i) {
    // Steps over the padding: a place at (0, 0) puts the sprite at (2, 2), and Blit fills columns
    // and rows 0 and 1.
    const int x = pack.places[i].x + kPadding;
    const int y = pack.places[i].y + kPadding;
    Blit(atlas.get(), group.sprites[i].surface.get(), x, y);
    entries.push_back(EntryFor(*group.sprites[i].def, x, y));
  }
  const std::string image = group.name + ".png";
  WritePng(atlas.get(), outDir / image);
  WriteText(outDir / (group.name + ".json"), FormatIndexJson(image, entries));
  return {image, group.name + ".json"};
}

// Writes a background as a picture of its own. It has no neighbours, so it needs no padding and
// its entry starts at (0, 0).
std::vector<std::string> WriteSingle(const RenderedSprite& sprite, const fs::path& outDir) {
  const std::string image = sprite.def->name + ".png";
  WritePng(sprite.surface.get(), outDir / image);
  WriteText(outDir / (sprite.def->name + ".json"), FormatIndexJson(image, {EntryFor(*sprite.def, 0, 0)}));
  return {image, sprite.def->name + ".json"};
}

void DrawChecker(cairo_t* cr, int width, int height) {
  SetColour(cr, Hex(0xC9CFD6));
  cairo_paint(cr);
  SetColour(cr, Hex(0xB7BEC7));
  for (int y = 0; y < height; y += 16) {
    // Odd rows start 16 pixels further right, which makes the squares alternate. They collect in
    // one path that is filled once below.
    for (int x = (y / 16) % 2 * 16; x < width; x += 32) cairo_rectangle(cr, x, y, 16, 16);
  }
  cairo_fill(cr);
}

void DrawLabel(cairo_t* cr, const std::string& text, double cx, double y) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 11);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  SetColour(cr, Hex(0x1E2A36));
  // Centres the visible ink rather than the text's origin: x_bearing is the gap between the two.
  // The y given is the baseline, so letters rise above it.
  cairo_move_to(cr, cx - extents.width / 2 - extents.x_bearing, y);
  cairo_show_text(cr, text.c_str());
}

void PaintScaled(cairo_t* cr, cairo_surface_t* image, double x, double y, double scale) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, image, 0, 0);
  // The filter belongs to the source pattern, so it can be set only after the image has become the
  // source.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

// Every sprite on one page with its name under it, so the whole set can be judged at once.
void WriteArtSheet(const std::vector<RenderedGroup>& atlases, const RenderedGroup& backgrounds, const fs::path& path) {
  constexpr int kColumns = 12;
  constexpr int kCell = 160;
  constexpr int kBox = 136;
  constexpr int kLabel = 20;
  constexpr int kBackgroundHeight = 420;
  int count = 0;
  for (const RenderedGroup& group : atlases) count += static_cast<int>(group.sprites.size());
  // Rounds up, so a partly filled last row still counts: 25 sprites give (25 + 11) / 12 = 3 rows.
  const int rows = (count + kColumns - 1) / kColumns;
  const int width = kColumns * kCell;
  // Multiplying first matters in whole numbers, as 1080 / 1920 alone would be 0. The result is
  // 236, and seven backgrounds end at 1784 of the sheet's 1920 pixels. An eighth would need 2040.
  const int backgroundWidth = kBackgroundHeight * 1080 / 1920;
  const int height = rows * (kCell + kLabel) + kBackgroundHeight + kLabel + 24;
  Surface sheet = NewSurface(width, height);
  cairo_t* cr = cairo_create(sheet.get());
  DrawChecker(cr, width, height);
  int index = 0;
  for (const RenderedGroup& group : atlases) {
    for (const RenderedSprite& sprite : group.sprites) {
      const int col = index % kColumns;
      const int row = index / kColumns;
      // Shrinks a sprite to fit the box but never enlarges it: a 640 pixel poster gets 136 / 640 =
      // 0.2125, while a 100 pixel sprite keeps its size.
      const double scale = std::min(
          {1.0, static_cast<double>(kBox) / sprite.def->width, static_cast<double>(kBox) / sprite.def->height});
      const double cellX = col * kCell;
      const double cellY = row * (kCell + kLabel);
      PaintScaled(cr, sprite.surface.get(), cellX + (kCell - sprite.def->width * scale) / 2,
                  cellY + 12 + (kBox - sprite.def->height * scale) / 2, scale);
      DrawLabel(cr, sprite.def->name, cellX + kCell / 2.0, cellY + kCell + 8);
      ++index;
    }
  }
  const double top = rows * (kCell + kLabel) + 12;
  for (std::size_t i = 0; i < backgrounds.sprites.size(); ++i) {
    const RenderedSprite& sprite = backgrounds.sprites[i];
    const double scale = static_cast<double>(kBackgroundHeight) / sprite.def->height;
    const double x = 12 + static_cast<double>(i) * (backgroundWidth + 20);
    PaintScaled(cr, sprite.surface.get(), x, top, scale);
    DrawLabel(cr, sprite.def->name, x + backgroundWidth / 2.0, top + kBackgroundHeight + 16);
  }
  cairo_destroy(cr);
  WritePng(sheet.get(), path);
}

// Names must be unique across all groups, not just within one. The check needs only the
// definitions, so a clash stops the run before any time goes into rendering.
void CheckUniqueNames(const std::vector<RenderedGroup>& atlases, const RenderedGroup& backgrounds) {
  std::set<std::string> names;
  auto check = [&names](const RenderedGroup& group) {
    for (const SpriteDef& def : group.defs) {
      if (!names.insert(def.name).second) throw std::runtime_error("sprite name used twice: " + def.name);
    }
  };
  for (const RenderedGroup& group : atlases) check(group);
  check(backgrounds);
}

// Runs the tasks on their own threads and rethrows the first failure. The pictures do not depend on
// the order the tasks finish in, so the output stays deterministic.
void RunParallel(const std::vector<std::function<void()>>& tasks) {
  // One slot per task, so the threads never write to the same element and need no lock. An
  // exception that left a thread uncaught would end the whole program.
  std::vector<std::exception_ptr> errors(tasks.size());
  {
    // The inner block makes the jthread destructors wait for all workers, so the error list is
    // complete when it is read. The failure reported is then the first in task order, not in time.
    std::vector<std::jthread> workers;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
      workers.emplace_back([&tasks, &errors, i] {
        try {
          tasks[i]();
        } catch (...) {
          errors[i] = std::current_exception();
        }
      });
    }
  }
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}

int Run(const fs::path& outDir) {
  fs::create_directories(outDir);
  // Sized once, before the tasks take references to its elements. Growing it later could move the
  // groups and leave those references dangling.
  std::vector<RenderedGroup> atlases(7);
  atlases[0] = {"balls", BallSprites(), {}};
  atlases[1] = {"board", BoardSprites(), {}};
  atlases[2] = {"effects", EffectSprites(), {}};
  atlases[3] = {"ui", UiSprites(), {}};
  atlases[4] = {"map", MapSprites(), {}};
  atlases[5] = {"ads", AdSprites(), {}};
  atlases[6] = {"daily", DailySprites(), {}};
  RenderedGroup backgrounds{"backgrounds", BackgroundSprites(), {}};
  CheckUniqueNames(atlases, backgrounds);

  // Backgrounds are rendered one per task, so the list gets its full length first and each thread
  // fills its own element. The atlas tasks append instead, each to its own group.
  backgrounds.sprites.resize(backgrounds.defs.size());
  std::vector<std::function<void()>> render;
  for (RenderedGroup& group : atlases) render.push_back([&group] { RenderGroup(group); });
  for (std::size_t i = 0; i < backgrounds.defs.size(); ++i) {
    render.push_back([&backgrounds, i] {
      backgrounds.sprites[i] = {&backgrounds.defs[i], Render(backgrounds.defs[i])};
    });
  }
  RunParallel(render);

  // Atlases take the first seven slots and backgrounds follow, so background 0 reports its files
  // in slot 7. Each task writes to one slot only.
  std::vector<std::vector<std::string>> written(atlases.size() + backgrounds.sprites.size());
  std::vector<std::function<void()>> write;
  for (std::size_t i = 0; i < atlases.size(); ++i) {
    // The index is copied because the loop changes it before the task runs. The rest is captured
    // by reference and outlives the tasks, as RunParallel waits for them.
    write.push_back([&, i] { written[i] = WriteAtlas(atlases[i], outDir); });
  }
  for (std::size_t i = 0; i < backgrounds.sprites.size(); ++i) {
    write.push_back([&, i] { written[atlases.size() + i] = WriteSingle(backgrounds.sprites[i], outDir); });
  }
  RunParallel(write);
  // Runs after the writers have finished, since it reads the same background surfaces that they
  // use.
  WriteArtSheet(atlases, backgrounds, outDir / "artsheet.png");

  std::vector<std::string> files = {"artsheet.png"};
  for (const std::vector<std::string>& names : written) files.insert(files.end(), names.begin(), names.end());
  // Sorting makes the list independent of the order of the slots. The manifest does not list
  // itself.
  std::sort(files.begin(), files.end());
  std::string manifest;
  for (const std::string& file : files) manifest += file + "\n";
  WriteText(outDir / "manifest.txt", manifest);
  return 0;
}

}  // namespace
}  // namespace artgen

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: artgen <output dir>\n");
    return 2;
  }
  // Failures inside the worker threads arrive here too, rethrown by RunParallel. The exit code is
  // 1 for them and 2 for wrong arguments.
  try {
    return artgen::Run(argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "artgen: %s\n", error.what());
    return 1;
  }
}
