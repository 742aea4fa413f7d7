/*
 * Draws world objects, overlays and text with SDL by recording a frame as a list of commands
 * before executing it. Draw calls RecordFrame, in which drawables and overlays use the drawing
 * methods, whose commands go through Impl::Submit. DrawRecorded then compares the list with the
 * last drawn one and executes all of it, just its damaged rectangles, or nothing. Line textures
 * and scaled pictures are cached between frames, and neither cache is trimmed while a frame is
 * being recorded. BeginFrame belongs before Draw: it handles events and resets the flag that
 * SaveScreenshot relies on.
 */
#include "engine/render/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/JsonValue.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"

namespace engine {

// Releases the SDL texture, if one was made. This has to happen while the SDL renderer that made
// it still exists.
Texture::~Texture() {
  if (native_) SDL_DestroyTexture(static_cast<SDL_Texture*>(native_));
}

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// Looks for the name anywhere in the string, since drivers add versions and details around it. An
// empty string, meaning the driver is not known, counts as not software.
bool IsSoftwareGlRenderer(std::string_view glRenderer) {
  const std::string r = Lower(glRenderer);
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
    if (r.find(name) != std::string::npos) return true;
  }
  return false;
}

// Letter case does not matter. Other words give nullopt rather than a default, so the caller can
// warn and keep its own choice.
std::optional<WindowBackend> ParseWindowBackend(std::string_view value) {
  const std::string v = Lower(value);
  if (v == "software") return WindowBackend::Software;
  if (v == "accelerated") return WindowBackend::Accelerated;
  if (v == "auto") return WindowBackend::Auto;
  return std::nullopt;
}

// Asks fontconfig for the closest match, so the file may belong to another family when the
// requested one is not installed. Returns an empty string when nothing matches.
std::string FindFontFile(const std::string& family) {
  std::string result;
  if (!FcInit()) return result;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
  if (!pattern) {
    FcFini();
    return result;
  }
  // Both substitutions have to come before the match: they fill in the configured aliases and the
  // defaults that the pattern leaves open.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &res);
  if (match) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
      // The path belongs to the match, so it is copied before the pattern is destroyed.
      result = reinterpret_cast<const char*>(file);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  // Nothing else uses fontconfig: release its configuration now.
  FcFini();
  return result;
}

namespace {

// The number of line textures at which a new one triggers TrimTexts. An outlined line takes two
// entries, one for the outline and one for the face.
constexpr int kMaxCachedTexts = 768;

SDL_FRect ToSdl(Rect r) { return {r.x, r.y, r.w, r.h}; }

// Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. Values outside 0 to 1 are clamped
// first, so the cast cannot overflow.
Uint8 Channel(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Splits UTF-8 text into words and spaces, keeping multi-byte characters whole; CJK characters are
// separate break opportunities.
std::vector<std::string> BreakUnits(std::string_view text) {
  std::vector<std::string> units;
  std::string word;
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte tells the length: 110xxxxx starts two bytes, 1110xxxx three and 11110xxx four.
    // A stray continuation byte is taken as one byte, so the loop moves on even through malformed
    // text.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A character cut off at the end of the text gives what is left of it.
    len = std::min(len, text.size() - i);
    std::string ch(text.substr(i, len));
    i += len;
    if (ch == " ") {
      if (!word.empty()) units.push_back(std::move(word));
      word.clear();
      // A space is a unit of its own, so Layout can drop it when the line breaks there.
      units.push_back(" ");
    } else if (len >= 3) {
      if (!word.empty()) units.push_back(std::move(word));
      word.clear();
      // The test is the byte length, so a character of three or more bytes stands alone, while
      // two-byte ones such as accented Latin or Cyrillic letters stay inside their word. "ab 你好"
      // gives "ab", " ", "你", "好".
      units.push_back(ch);
    } else {
      word += ch;
    }
  }
  if (!word.empty()) units.push_back(std::move(word));
  return units;
}


// One drawing command of a frame. A frame is the list of them in drawing order; two frames with
// equal lists draw equal pictures, so a frame equal to the last drawn one need not be drawn, and
// one that differs need only be drawn over the pixels its differing commands cover.
struct DrawCommand {
  enum class Kind : std::uint8_t { Clear, Fill, Copy, CopyEx };
  Kind kind = Kind::Fill;
  std::uint8_t flip = 0;
  bool clipped = false;
  std::array<std::uint8_t, 4> color{};  // the fill colour or the texture's tint
  std::uint64_t texture = 0;            // Texture::serial(); 0 for clears and fills
  SDL_Texture* native = nullptr;        // to draw with in the frame that recorded it; never compared
  SDL_Rect src{};
  SDL_FRect dst{};
  float angle = 0;
  SDL_FPoint center{};
  SDL_Rect clip{};
  SDL_Rect bounds{};  // the pixels it can change (RenderMode::Changed); never compared
};

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// Compares what decides the pixels. Textures are compared by serial and not by pointer, since a
// freed texture's address can be used again. The clip counts only when the commands are clipped.
bool SameCommand(const DrawCommand& a, const DrawCommand& b) {
  return a.kind == b.kind && a.flip == b.flip && a.clipped == b.clipped && a.color == b.color && a.texture == b.texture &&
         SameRect(a.src, b.src) && a.dst.x == b.dst.x && a.dst.y == b.dst.y && a.dst.w == b.dst.w && a.dst.h == b.dst.h &&
         a.angle == b.angle && a.center.x == b.center.x && a.center.y == b.center.y && (!a.clipped || SameRect(a.clip, b.clip));
}

// Gives a rectangle of zero size when the two do not meet, which Empty then recognises.
SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect out{0, 0, 0, 0};
  if (!SDL_IntersectRect(&a, &b, &out)) return SDL_Rect{0, 0, 0, 0};
  return out;
}

bool Empty(const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }

// Whole pixels, as SDL's software renderer takes a rectangle (each member cut to an integer), so
// that what a frame is compared by is what it draws. Far-off values are clamped first.
float Whole(float v) { return std::trunc(std::clamp(v, -1.0e7f, 1.0e7f)); }
// The position and the size are cut separately: x 10.9 with width 5.9 becomes 10 and 5, not 10 and
// 6.
SDL_FRect Snap(SDL_FRect r) { return {Whole(r.x), Whole(r.y), Whole(r.w), Whole(r.h)}; }

// The pixels a command can change, within the screen (w x h): its box (for a turned copy, the
// circle its corners turn on), a margin for filtering, cut by its clip.
SDL_Rect CommandBounds(const DrawCommand& c, int w, int h) {
  const SDL_Rect screen{0, 0, w, h};
  // A clear covers the whole screen whatever its clip says.
  if (c.kind == DrawCommand::Kind::Clear) return screen;
  // Taking the smaller and the larger edge keeps the box right for negative widths and heights
  // too.
  const float x0 = std::min(c.dst.x, c.dst.x + c.dst.w);
  const float x1 = std::max(c.dst.x, c.dst.x + c.dst.w);
  const float y0 = std::min(c.dst.y, c.dst.y + c.dst.h);
  const float y1 = std::max(c.dst.y, c.dst.y + c.dst.h);
  double bx0 = x0, by0 = y0, bx1 = x1, by1 = y1;
  // One pixel on each side: a fill at 100,50 of 10 x 20 gets the bounds 99,49 of 12 x 22.
  int margin = 1;
  if (c.kind == DrawCommand::Kind::CopyEx) {
    // The centre is relative to the destination's top left corner, as SDL_RenderCopyEx takes it.
    // The farthest corner gives the radius, which covers the picture at any angle, so the angle
    // itself is not needed here.
    const double cx = static_cast<double>(c.dst.x) + c.center.x;
    const double cy = static_cast<double>(c.dst.y) + c.center.y;
    double radius = 0;
    for (double x : {static_cast<double>(x0), static_cast<double>(x1)}) {
      for (double y : {static_cast<double>(y0), static_cast<double>(y1)}) radius = std::max(radius, std::hypot(x - cx, y - cy));
    }
    bx0 = cx - radius;
    bx1 = cx + radius;
    by0 = cy - radius;
    by1 = cy + radius;
    margin = 3;
  }
  if (!(bx1 >= bx0 && by1 >= by0)) return SDL_Rect{0, 0, 0, 0};  // not a number
  // Clamping comes before the cast, because converting a double outside int's range is undefined.
  auto clampPx = [](double v) { return static_cast<int>(std::clamp(v, -1.0e7, 1.0e7)); };
  const int ix0 = clampPx(std::floor(bx0)) - margin;
  const int iy0 = clampPx(std::floor(by0)) - margin;
  const int ix1 = clampPx(std::ceil(bx1)) + margin;
  const int iy1 = clampPx(std::ceil(by1)) + margin;
  SDL_Rect r{ix0, iy0, ix1 - ix0, iy1 - iy0};
  if (c.clipped) r = Intersect(r, c.clip);
  return Intersect(r, screen);
}

// Adds r to a short list of damaged rectangles, merging it with those it touches or nearly does
// (fewer, larger rectangles are cheaper to draw and to present).
void AddDamage(std::vector<SDL_Rect>& damage, SDL_Rect r) {
  // Clipped and off-screen commands have empty bounds and add no damage.
  if (Empty(r)) return;
  constexpr int kNear = 8;
  // Each merge makes r larger, so it may now reach rectangles it missed before; the search starts
  // over until a pass finds none. It ends because every merge takes one rectangle off the list.
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < damage.size(); ++i) {
      const SDL_Rect& d = damage[i];
      // A gap of up to 8 pixels still merges: with one rectangle ending at x = 10, one starting at
      // 18 joins it and one starting at 19 does not.
      if (r.x > d.x + d.w + kNear || d.x > r.x + r.w + kNear || r.y > d.y + d.h + kNear || d.y > r.y + r.h + kNear) continue;
      SDL_Rect u;
      SDL_UnionRect(&r, &d, &u);
      r = u;
      damage.erase(damage.begin() + static_cast<std::ptrdiff_t>(i));
      merged = true;
      break;
    }
  }
  damage.push_back(r);
  constexpr std::size_t kMaxRects = 24;
  // With more than 24 rectangles left, one box around them all replaces the list, which bounds the
  // number of passes over the frame's commands.
  if (damage.size() > kMaxRects) {
    SDL_Rect all = damage.front();
    for (const SDL_Rect& d : damage) SDL_UnionRect(&all, &d, &all);
    damage.assign(1, all);
  }
}

// Scaled copies of a texture's part at one size, for the software back end, keyed by what they are
// made of; see Impl::Scaled.
struct ScaledKey {
  // The texture's serial, followed by the source rectangle and the target size. The tint is left
  // out, because it is applied when the copy is drawn, so differently tinted uses share one entry.
  std::uint64_t texture;
  int sx, sy, sw, sh, w, h;
  bool operator==(const ScaledKey&) const = default;
};
struct ScaledKeyHash {
  std::size_t operator()(const ScaledKey& k) const {
    // Multiplying and xoring in turn lets the order of the fields matter, and the last shift
    // carries high bits down into the low ones, which a table may use to choose its bucket.
    std::uint64_t h = k.texture * 0x9E3779B97F4A7C15ull;
    for (int v : {k.sx, k.sy, k.sw, k.sh, k.w, k.h}) h = (h ^ static_cast<std::uint32_t>(v)) * 0x100000001B3ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};
struct ScaledEntry {
  SDL_Texture* texture = nullptr;
  // The drawSerial of the last frame that drew this entry; TrimScaled sorts by it.
  std::uint64_t used = 0;
  std::size_t bytes = 0;
};


// A GPU needs a DRM device; without one GL can only draw in software.
bool HasGpuDevice() {
  // With an error code a missing directory gives an empty walk instead of an exception, and so
  // counts as no GPU.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("card") || name.starts_with("renderD")) return true;
  }
  return false;
}

// The GL renderer string of the display, asked in a child process so that this one never loads a
// GL driver it will not use (a software GL driver alone costs tens of megabytes). Empty when it
// cannot be told within a few seconds.
std::string ProbeGlRenderer() {
  int fds[2];
  if (pipe(fds) != 0) return {};
  // The child writes the name into the pipe and exits; the parent reads until the end of the pipe
  // or the deadline. If the child crashes in a driver, the pipe simply closes and the answer is
  // empty.
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return {};
  }
  if (pid == 0) {
    close(fds[0]);
    const char* name = nullptr;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      // A context needs a window; a hidden one of a single pixel is enough.
      SDL_Window* w = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
      SDL_GLContext context = w ? SDL_GL_CreateContext(w) : nullptr;
      using GetString = const unsigned char* (*)(unsigned int);
      auto get = context ? reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")) : nullptr;
      constexpr unsigned int kGlRenderer = 0x1F01;
      if (get) name = reinterpret_cast<const char*>(get(kGlRenderer));
    }
    if (name) {
      const std::size_t n = std::strlen(name);
      if (write(fds[1], name, n) != static_cast<ssize_t>(n)) _exit(1);
    }
    // _exit skips the exit handlers and stream buffers the child inherited, which belong to the
    // parent's run.
    _exit(0);
  }
  // The parent has to close its copy of the write end, or read would never see the end of the pipe
  // after the child exits.
  close(fds[1]);
  std::string out;
  // One deadline for the whole exchange: each turn waits only for the time still left, so several
  // small reads cannot stretch it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd p{fds[0], POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
      kill(pid, SIGKILL);
      // A name that was only partly read is dropped, so the caller does not judge by half a
      // string.
      out.clear();
      break;
    }
    char buffer[256];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    // Zero means the child closed its end, the normal finish.
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
    if (out.size() > 4096) break;
  }
  close(fds[0]);
  int status = 0;
  // Collects the child, so that no zombie is left; a signal arriving during the wait only repeats
  // it.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return out;
}

// The GL renderer string of the current context; empty when there is none.
std::string CurrentGlRenderer() {
  // Without a current context a GL query has no defined answer, and SDL's software renderer makes
  // none.
  if (!SDL_GL_GetCurrentContext()) return {};
  using GetString = const unsigned char* (*)(unsigned int);
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = get ? get(0x1F01) : nullptr;
  return name ? std::string(reinterpret_cast<const char*>(name)) : std::string();
}

}  // namespace

struct Renderer::Impl {
  // Null in a headless run, where surface below is the target instead.
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Surface* surface = nullptr;  // headless target
  // Set at the end of the constructor, once a renderer exists. A missing font does not clear it.
  bool ok = false;
  bool ttf = false;
  std::string fontPath;
  // Keyed by size and outline, see Font. A font that failed to open stays here as null.
  std::unordered_map<int, TTF_Font*> fonts;
  std::unordered_map<int, TTF_Font*> outlineFonts;
  struct CachedText {
    std::shared_ptr<Texture> texture;
    std::uint64_t lastUse = 0;
  };
  std::unordered_map<std::string, CachedText> texts;
  // Counts the uses of line textures; the value stored with each one orders them by age.
  std::uint64_t textClock = 0;
  // While a frame is recorded its line textures are kept (its commands draw them later).
  bool recording = false;
  bool textsOverBudget = false;
  // A stack whose top is already cut by the clips below it, so commands need to look only at the
  // top.
  std::vector<SDL_Rect> clips;

  // The frame being recorded and the last one drawn (what the target holds while lastValid_).
  std::vector<DrawCommand> frame;
  // Its commands serve comparison only; their texture pointers may have gone stale since.
  std::vector<DrawCommand> last;
  std::vector<SDL_Rect> damage;
  // The target's size while recording.
  int targetW = 0;
  int targetH = 0;
  // Commands are cut to whole pixels and scaled copies drawn from ready-scaled textures (so that
  // any part of a frame can be drawn again exactly): RenderMode::Changed on a software target.
  bool snap = false;
  bool prescale = false;
  // The software back end draws into memory that stays between frames (headless, or a window's
  // surface): a frame can be drawn over only where it changed.
  bool softwareTarget = false;
  // The clip rectangle set on the SDL renderer while drawing commands; unknown at the start.
  bool clipKnown = false;
  bool clipSet = false;
  SDL_Rect clip{};

  std::unordered_map<ScaledKey, ScaledEntry, ScaledKeyHash> scaled;
  std::size_t scaledBytes = 0;
  // Goes up by one for each DrawRecorded, and so tells entries of the current frame from older
  // ones.
  std::uint64_t drawSerial = 0;

  struct Item {
    Drawable* d;
    int layer;
    int order;
    float z;
  };
  std::vector<Item> items;

  // Null switches clipping off. A call that would change nothing is skipped, which holds only
  // while clipKnown is true; code that may alter SDL's clip elsewhere has to set it to false.
  void SetClip(const SDL_Rect* r) {
    if (clipKnown && clipSet == (r != nullptr) && (!r || SameRect(*r, clip))) return;
    SDL_RenderSetClipRect(renderer, r);
    clipKnown = true;
    clipSet = r != nullptr;
    if (r) clip = *r;
  }

  // The part src of a texture scaled once to w x h, kept while it is drawn: a copy of it is
  // unscaled, so drawing any part of it again (with another clip) gives the same pixels, and a
  // still background is scaled once instead of every frame. nullptr when it cannot be made.
  SDL_Texture* Scaled(const DrawCommand& c) {
    const int w = static_cast<int>(c.dst.w);
    const int h = static_cast<int>(c.dst.h);
    // Refuses empty and very large sizes; the caller then draws the original texture scaled as
    // usual.
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192 || !c.native) return nullptr;
    const ScaledKey key{c.texture, c.src.x, c.src.y, c.src.w, c.src.h, w, h};
    auto it = scaled.find(key);
    if (it != scaled.end()) {
      // Marking the entry as used keeps TrimScaled from dropping it after this frame.
      it->second.used = drawSerial;
      return it->second.texture;
    }
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    // The copy takes the source's pixel format; ARGB8888 remains if the query fails.
    SDL_QueryTexture(c.native, &format, nullptr, nullptr, nullptr);
    SDL_Texture* t = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!t) return nullptr;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(c.native, &blend);
    // Remembered so that drawing goes on where it was, whether or not the copy succeeds.
    SDL_Texture* target = SDL_GetRenderTarget(renderer);
    bool ok = SDL_SetRenderTarget(renderer, t) == 0;
    if (ok) {
      // Blending is off for this copy so that colour and alpha arrive unchanged; blending into the
      // new texture would mix them with its contents. Tint and alpha are neutral for the same
      // reason, since Execute applies the tint when it draws the copy.
      SDL_SetTextureBlendMode(c.native, SDL_BLENDMODE_NONE);
      SDL_SetTextureColorMod(c.native, 255, 255, 255);
      SDL_SetTextureAlphaMod(c.native, 255);
      ok = SDL_RenderCopy(renderer, c.native, &c.src, nullptr) == 0;
      SDL_SetTextureBlendMode(c.native, blend);
    }
    SDL_SetRenderTarget(renderer, target);
    // Switching targets can leave another clip in force, so the next SetClip must really set it.
    clipKnown = false;
    if (!ok) {
      SDL_DestroyTexture(t);
      return nullptr;
    }
    // The copy blends as its source does, so replacing one with the other changes only the
    // scaling.
    SDL_SetTextureBlendMode(t, blend);
    // Counted at four bytes a pixel. TrimScaled subtracts this stored number, so the total stays
    // consistent.
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    scaled.emplace(key, ScaledEntry{t, drawSerial, bytes});
    scaledBytes += bytes;
    return t;
  }

  // Drops the scaled textures the last frames did not use, oldest first, while over the budget.
  void TrimScaled(std::size_t budget) {
    if (scaledBytes <= budget) return;
    std::vector<std::pair<std::uint64_t, ScaledKey>> ages;
    for (const auto& [k, v] : scaled) {
      // Entries of the current frame are not candidates, so the total can stay above the budget
      // when one frame alone needs more.
      if (v.used != drawSerial) ages.emplace_back(v.used, k);
    }
    std::sort(ages.begin(), ages.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [used, k] : ages) {
      if (scaledBytes <= budget) break;
      auto it = scaled.find(k);
      scaledBytes -= it->second.bytes;
      SDL_DestroyTexture(it->second.texture);
      scaled.erase(it);
    }
  }

  // Used when the back end has lost the contents, when scaled copies are no longer wanted, and
  // before the renderer is destroyed.
  void ClearScaled() {
    for (auto& [k, v] : scaled) SDL_DestroyTexture(v.texture);
    scaled.clear();
    scaledBytes = 0;
  }

  // Draws one command; with damage, only inside that rectangle.
  void Execute(const DrawCommand& c, const SDL_Rect* damage) {
    if (c.kind == DrawCommand::Kind::Clear) {
      // SDL_RenderClear ignores the clip and would wipe the whole target, so a partial clear is a
      // filled rectangle. Blending is off for it, so the old pixels are replaced rather than
      // mixed.
      if (damage) {
        SetClip(damage);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, c.color[0], c.color[1], c.color[2], c.color[3]);
        SDL_RenderFillRect(renderer, damage);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
      } else {
        SetClip(nullptr);
        SDL_SetRenderDrawColor(renderer, c.color[0], c.color[1], c.color[2], c.color[3]);
        SDL_RenderClear(renderer);
      }
      return;
    }
    if (damage) {
      // A command's own clip still holds inside the damage; where the two do not meet there is
      // nothing to draw.
      const SDL_Rect r = c.clipped ? Intersect(c.clip, *damage) : *damage;
      if (Empty(r)) return;
      SetClip(&r);
    } else {
      SetClip(c.clipped ? &c.clip : nullptr);
    }
    switch (c.kind) {
      case DrawCommand::Kind::Fill:
        SDL_SetRenderDrawColor(renderer, c.color[0], c.color[1], c.color[2], c.color[3]);
        SDL_RenderFillRectF(renderer, &c.dst);
        break;
      case DrawCommand::Kind::Copy: {
        SDL_Texture* t = c.native;
        const SDL_Rect* src = &c.src;
        // Copies that already have the right size need no scaled version: 64 x 64 drawn at 64 x 64
        // uses the texture itself, while 64 x 64 at 48 x 48 goes through Scaled.
        if (prescale && (c.src.w != static_cast<int>(c.dst.w) || c.src.h != static_cast<int>(c.dst.h))) {
          if (SDL_Texture* ready = Scaled(c)) {
            t = ready;
            // The scaled texture holds exactly the wanted part, so the whole of it is copied.
            src = nullptr;
            // Making it may have changed the renderer's clip.
            if (damage) {
              const SDL_Rect r = c.clipped ? Intersect(c.clip, *damage) : *damage;
              SetClip(&r);
            } else {
              SetClip(c.clipped ? &c.clip : nullptr);
            }
          }
        }
        // Tint and alpha are state of the SDL texture and stay from the last draw, so they are set
        // before each copy. Scaled relies on this when it leaves them neutral.
        SDL_SetTextureColorMod(t, c.color[0], c.color[1], c.color[2]);
        SDL_SetTextureAlphaMod(t, c.color[3]);
        SDL_RenderCopyF(renderer, t, src, &c.dst);
        break;
      }
      case DrawCommand::Kind::CopyEx:
        // Turned and flipped copies use the original texture, even when prescale is on.
        SDL_SetTextureColorMod(c.native, c.color[0], c.color[1], c.color[2]);
        SDL_SetTextureAlphaMod(c.native, c.color[3]);
        SDL_RenderCopyExF(renderer, c.native, &c.src, &c.dst, c.angle, &c.center, static_cast<SDL_RendererFlip>(c.flip));
        break;
      // Handled before the switch; listed so that every kind has a case.
      case DrawCommand::Kind::Clear:
        break;
    }
  }

  // Takes a command of the frame being recorded (or, outside a frame, draws it at once).
  void Submit(DrawCommand& c) {
    if (!clips.empty()) {
      c.clipped = true;
      // The clip is copied into the command, because the stack will have changed by the time a
      // recorded command is executed.
      c.clip = clips.back();
    }
    if (snap) {
      // Snapping precedes the bounds and the comparison, so movement within one pixel, such as x
      // from 10.2 to 10.7, gives an equal command and no redraw.
      c.dst = Snap(c.dst);
      // A command that can change no pixel of the screen is left out of the frame.
      c.bounds = CommandBounds(c, targetW, targetH);
      if (Empty(c.bounds)) return;
    }
    if (recording) {
      // Recording appends a copy, so the order of the drawing calls becomes the order of the
      // frame.
      frame.push_back(c);
      return;
    }
    // Outside a frame the renderer's clip may have been changed since, so it is set anew.
    clipKnown = false;
    Execute(c, nullptr);
  }

  // Forgets the least recently used half of the line textures.
  void TrimTexts() {
    std::vector<std::pair<std::uint64_t, std::string>> ages;
    for (auto& [k, v] : texts) ages.emplace_back(v.lastUse, k);
    std::sort(ages.begin(), ages.end());
    // With 768 entries the 384 oldest go. Dropping many at once means that the sort does not run
    // again for each new line.
    const std::size_t drop = std::min(ages.size(), texts.size() / 2);
    for (std::size_t i = 0; i < drop; ++i) texts.erase(ages[i].second);
    textsOverBudget = false;
  }

  // Opens each size and outline once and keeps it until the renderer is destroyed. Returns null
  // when there is no font library, no file or the file cannot be opened.
  TTF_Font* Font(int px, int outline) {
    if (!ttf || fontPath.empty()) return nullptr;
    auto& table = outline > 0 ? outlineFonts : fonts;
    // Size 20 with outline 2 gives 20 * 64 + 2 = 1282. Keys stay distinct for outlines below 64.
    int key = px * 64 + outline;
    auto it = table.find(key);
    if (it != table.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(fontPath.c_str(), px);
    if (!f) {
      Log::Error(std::string("font: cannot open ") + fontPath + ": " + TTF_GetError());
      // Remembering the failure keeps later calls from trying the file again and logging the same
      // error for each text.
      table[key] = nullptr;
      return nullptr;
    }
    if (outline > 0) TTF_SetFontOutline(f, outline);
    table[key] = f;
    return f;
  }

  // White text of one line; tinted at draw time.
  std::shared_ptr<Texture> Line(const std::string& line, int px, int outline, bool bold) {
    // The text comes last, after the fixed fields, so a "|" inside it cannot make two keys equal.
    // A bold "Hi" at size 20 with outline 2 is "20|2|b|Hi".
    std::string key = std::to_string(px) + "|" + std::to_string(outline) + "|" + (bold ? "b" : "") + "|" + line;
    auto it = texts.find(key);
    if (it != texts.end()) {
      it->second.lastUse = ++textClock;
      return it->second.texture;
    }
    TTF_Font* font = Font(px, outline);
    // An empty line has no picture; DrawText still moves down by its height.
    if (!font || line.empty()) return nullptr;
    // Bold and normal share one font object, so the style is set before each use instead of being
    // trusted from the last one.
    TTF_SetFontStyle(font, bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
    int w = s->w;
    int h = s->h;
    SDL_FreeSurface(s);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    // The texture now owns t. Callers receive shared ownership, so a line in use outlives its
    // removal from the cache.
    auto tex = std::make_shared<Texture>(t, w, h);
    if (texts.size() >= kMaxCachedTexts) {
      // A frame being recorded may still draw the old ones: trim once it is drawn.
      if (recording) {
        // Only noted here. The cache may grow past its limit until DrawRecorded has executed the
        // commands that hold these textures.
        textsOverBudget = true;
      } else {
        TrimTexts();
      }
    }
    texts[key] = {tex, ++textClock};
    return tex;
  }

  // Measures without making a texture, and without the outline, so an outlined text wraps at the
  // same places as a plain one.
  int LineWidth(const std::string& line, int px, bool bold) {
    TTF_Font* font = Font(px, 0);
    if (!font || line.empty()) return 0;
    TTF_SetFontStyle(font, bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
    int w = 0;
    int h = 0;
    TTF_SizeUTF8(font, line.c_str(), &w, &h);
    return w;
  }

  // Splits text at line breaks, then fills each line with units from BreakUnits until the next
  // would pass maxWidth. A maxWidth of zero or less turns wrapping off.
  std::vector<std::string> Layout(std::string_view text, int px, bool bold, float maxWidth) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The "<=" lets an empty text give one empty line and a closing line break give a last empty
    // one: "a\n" yields "a" and "".
    while (start <= text.size()) {
      std::size_t nl = text.find('\n', start);
      if (nl == std::string_view::npos) nl = text.size();
      std::string_view para = text.substr(start, nl - start);
      // Text tables break lines with "\r\n"; the carriage return has no glyph.
      if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
      if (maxWidth <= 0) {
        lines.emplace_back(para);
      } else {
        std::string current;
        for (const std::string& unit : BreakUnits(para)) {
          std::string candidate = current + unit;
          // The whole candidate is measured, not the sum of its units, so kerning counts. A first
          // unit wider than the limit is kept as it is, since a unit is never split.
          if (!current.empty() && LineWidth(candidate, px, bold) > maxWidth) {
            while (!current.empty() && current.back() == ' ') current.pop_back();
            lines.push_back(current);
            // The space at which the line breaks is dropped instead of opening the next line.
            current = unit == " " ? "" : unit;
          } else {
            current = std::move(candidate);
          }
        }
        // The rest of the paragraph; for an empty paragraph this is the empty line that keeps its
        // height.
        lines.push_back(current);
      }
      start = nl + 1;
    }
    return lines;
  }
};

// Sets up the target, the picture and font libraries and the mode, in that order. A failure to
// make a renderer ends it early and leaves ok() false; methods that need the renderer then return
// without drawing.
Renderer::Renderer(RendererDef def) : def_(std::move(def)), impl_(std::make_unique<Impl>()) {
  width_ = def_.width;
  height_ = def_.height;
  // Sprites are drawn at many sizes: filter them smoothly.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  if (def_.window) {
    CreateWindowRenderer();
  } else {
    // Without a window SDL draws in software into this surface, which has to live as long as the
    // renderer.
    impl_->surface = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (impl_->surface) impl_->renderer = SDL_CreateSoftwareRenderer(impl_->surface);
    backendName_ = "software";
    impl_->softwareTarget = true;
  }
  if (!impl_->renderer) {
    Log::Error(std::string("renderer: cannot create a renderer: ") + SDL_GetError());
    return;
  }
  SDL_SetRenderDrawBlendMode(impl_->renderer, SDL_BLENDMODE_BLEND);
  IMG_Init(IMG_INIT_PNG);
  // Initialises SDL_ttf only when it is not running yet. A failure is not fatal: Font then returns
  // null and texts are skipped.
  impl_->ttf = TTF_WasInit() > 0 || TTF_Init() == 0;
  impl_->fontPath = def_.fontPath.empty() ? FindFontFile("WenQuanYi Micro Hei") : def_.fontPath;
  if (impl_->fontPath.empty()) Log::Warning("renderer: no font found; texts will not be drawn");
  impl_->ok = true;
  // A window redraws what changed. A headless run starts in OnDemand, where Draw does nothing
  // unless a capture is waiting.
  SetRenderMode(def_.window ? RenderMode::Changed : RenderMode::OnDemand);
}

void Renderer::CreateWindowRenderer() {
  // Which back end: asked for (FIZZ_RENDERER, else the definition), or the accelerated one only
  // where a GPU draws. GL drawn in software (Mesa's llvmpipe under a virtual display, a machine
  // without a GPU driver) costs several times the CPU and memory of SDL's software renderer, which
  // also draws only the changed parts of a frame.
  WindowBackend backend = def_.backend;
  // The environment variable wins over the definition; an empty or unknown value leaves the
  // definition's choice in place.
  if (const char* env = std::getenv("FIZZ_RENDERER"); env && *env) {
    if (auto asked = ParseWindowBackend(env)) {
      backend = *asked;
    } else {
      Log::Warning("renderer: FIZZ_RENDERER=\"" + std::string(env) + "\" is not software, accelerated or auto; ignored");
    }
  }
  std::string why;
  // From here on this flag decides; the reason kept beside it is only for the log line.
  bool software = backend == WindowBackend::Software;
  if (software) why = "asked for";
  if (backend == WindowBackend::Accelerated) why = "asked for";
  if (backend == WindowBackend::Auto) {
    // The cheap check of the device folder comes first, so the child process is started only when
    // there may be a GPU to ask about.
    if (!HasGpuDevice()) {
      software = true;
      why = "no GPU device in /dev/dri";
    } else if (const std::string gl = ProbeGlRenderer(); IsSoftwareGlRenderer(gl)) {
      software = true;
      why = "GL draws in software: " + gl;
    } else {
      // An empty answer from the probe means that it could not tell. The accelerated renderer is
      // then tried, and checked again after it is made.
      why = gl.empty() ? "a GPU device" : "GL: " + gl;
    }
  }
  // SDL would otherwise open GL itself to present a software window.
  if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Log::Error(std::string("renderer: cannot start video: ") + SDL_GetError());
    return;
  }
  // A lambda because the window may have to be opened twice: once for GL, and again if GL turns
  // out to draw in software.
  auto openWindow = [this] {
    impl_->window = SDL_CreateWindow(def_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, def_.width,
                                     def_.height, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!impl_->window) Log::Error(std::string("renderer: cannot open a window: ") + SDL_GetError());
    return impl_->window != nullptr;
  };
  if (!openWindow()) return;
  if (!software) {
    const Uint32 flags = SDL_RENDERER_ACCELERATED | (def_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, flags);
    // The probe could not tell (or was not asked): the driver now can.
    if (const std::string gl = impl_->renderer ? CurrentGlRenderer() : ""; backend == WindowBackend::Auto && IsSoftwareGlRenderer(gl)) {
      // The renderer goes before its window, which it draws to. The window is replaced as well,
      // since the first one was set up for GL.
      SDL_DestroyRenderer(impl_->renderer);
      impl_->renderer = nullptr;
      SDL_DestroyWindow(impl_->window);
      impl_->window = nullptr;
      software = true;
      why = "GL draws in software: " + gl;
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      if (!openWindow()) return;
    }
  }
  // Reached with software chosen, after the switch above, or when no accelerated renderer could be
  // created.
  if (!impl_->renderer) impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
  if (!impl_->renderer) return;
  // The real output size in pixels replaces the defined one; on a high-density screen it can be
  // larger than the window's size.
  SDL_GetRendererOutputSize(impl_->renderer, &width_, &height_);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(impl_->renderer, &info);
  backendName_ = info.name ? info.name : "";
  // Judged by what SDL made, not by what was requested, since either flag or name may reveal the
  // software renderer.
  accelerated_ = (info.flags & SDL_RENDERER_SOFTWARE) == 0 && backendName_ != "software";
  impl_->softwareTarget = !accelerated_;
  vsync_ = accelerated_ && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(impl_->window);
  // Takes only plausible rates, which also keeps zero (SDL's "unspecified") out of the division.
  // 60 Hz gives about 0.0167 s; otherwise the interval keeps its earlier value.
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 24 && mode.refresh_rate <= 500) {
    displayInterval_ = 1.0 / mode.refresh_rate;
  }
  Log::Info("renderer: " + backendName_ + " (" + why + "), " + std::to_string(static_cast<int>(std::lround(1 / displayInterval_))) +
            " Hz" + (vsync_ ? ", vsync" : ""));
}

Renderer::~Renderer() {
  if (impl_->window) {
    Log::Info("renderer: " + std::to_string(stats_.frames) + " frames, " + std::to_string(stats_.drawn) + " drawn (" +
              std::to_string(stats_.partial) + " in parts, " + std::to_string(stats_.pixels / 1000000) + " Mpx)");
  }
  // Textures go before the renderer: SDL_DestroyRenderer frees those it still has, and destroying
  // them afterwards would touch freed memory. Sprites share ownership of their textures, so both
  // maps are emptied.
  impl_->ClearScaled();
  impl_->texts.clear();
  textures_.clear();
  sprites_.clear();
  for (auto& [k, f] : impl_->fonts) {
    // Fonts that failed to open are stored as null.
    if (f) TTF_CloseFont(f);
  }
  for (auto& [k, f] : impl_->outlineFonts) {
    if (f) TTF_CloseFont(f);
  }
  // Renderer, then the surface or window it draws to.
  if (impl_->renderer) SDL_DestroyRenderer(impl_->renderer);
  if (impl_->surface) SDL_FreeSurface(impl_->surface);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
}

bool Renderer::ok() const { return impl_->ok; }

// Assets ---------------------------------------------------------------------------------------------

std::shared_ptr<Texture> Renderer::LoadTexture(const std::string& path) {
  // One texture per path, shared by everyone who asks. Failures are not stored, so a later call
  // tries the file again and logs again.
  auto it = textures_.find(path);
  if (it != textures_.end()) return it->second;
  if (!impl_->renderer) return nullptr;
  SDL_Surface* s = IMG_Load(path.c_str());
  if (!s) {
    Log::Error("renderer: cannot load picture \"" + path + "\": " + IMG_GetError());
    return nullptr;
  }
  SDL_Texture* t = SDL_CreateTextureFromSurface(impl_->renderer, s);
  // The size is read before the surface is freed, because the texture object keeps it.
  int w = s->w;
  int h = s->h;
  SDL_FreeSurface(s);
  if (!t) {
    Log::Error("renderer: cannot make a texture of \"" + path + "\": " + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  auto tex = std::make_shared<Texture>(t, w, h);
  textures_[path] = tex;
  return tex;
}

namespace {

// The size of a PNG from its header, without decoding it; false for anything else.
bool PngSize(const std::string& path, int& width, int& height) {
  // Reads the first 24 bytes: the signature (8), the length and type of the first chunk (4 + 4),
  // then width and height (4 each). A shorter file fails the read.
  std::ifstream in(path, std::ios::binary);
  unsigned char head[24] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!std::equal(std::begin(kSignature), std::end(kSignature), head) || std::string_view(reinterpret_cast<char*>(head + 12), 4) != "IHDR") {
    return false;
  }
  // PNG numbers are big-endian: the bytes 00 00 02 80 give 2 * 256 + 128 = 640.
  auto be32 = [&](int at) {
    return (std::uint32_t{head[at]} << 24) | (std::uint32_t{head[at + 1]} << 16) | (std::uint32_t{head[at + 2]} << 8) |
           std::uint32_t{head[at + 3]};
  };
  const std::uint32_t w = be32(16);
  const std::uint32_t h = be32(20);
  // Bounding both sides keeps the conversion to int exact and rejects an empty picture.
  if (w == 0 || h == 0 || w > 65535 || h > 65535) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

}  // namespace

// Gives a texture whose size is known at once while the pixels are left to a loader function.
// Callers such as LoadAtlas can check rectangles against the size without waiting for a decode.
std::shared_ptr<Texture> Renderer::LoadTextureDeferred(const std::string& path) {
  auto it = textures_.find(path);
  if (it != textures_.end()) return it->second;
  int w = 0;
  int h = 0;
  // Not a readable PNG: decode now, so a broken file is reported where it is named.
  if (!impl_->renderer || !PngSize(path, w, h)) return LoadTexture(path);
  SDL_Renderer* target = impl_->renderer;
  // The function holds the plain SDL renderer pointer, so it may run only while that renderer
  // exists. The path is captured by value, because the caller's string may be gone by then.
  auto make = [target, path]() -> void* {
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) {
      Log::Error("renderer: cannot load picture \"" + path + "\": " + IMG_GetError());
      return nullptr;
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(target, s);
    SDL_FreeSurface(s);
    if (!t) {
      Log::Error("renderer: cannot make a texture of \"" + path + "\": " + SDL_GetError());
      return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
  };
  auto tex = std::make_shared<Texture>(std::function<void*()>(std::move(make)), w, h);
  // Cached under the same map as LoadTexture, so both ways of loading a path share one texture.
  textures_[path] = tex;
  return tex;
}

// Makes a sprite that covers the whole picture. It is not entered under its name, so GetSprite
// does not find it until RegisterSprite is called.
std::shared_ptr<Sprite> Renderer::LoadSprite(const std::string& path, float pixelsPerUnit) {
  auto tex = LoadTexture(path);
  if (!tex) return nullptr;
  auto sprite = std::make_shared<Sprite>();
  sprite->name = path;
  sprite->texture = tex;
  sprite->w = tex->width();
  sprite->h = tex->height();
  sprite->pixelsPerUnit = pixelsPerUnit;
  return sprite;
}

// Reads a JSON index that names one picture and the rectangles of its sprites. False means the
// index or its picture was unusable; a single bad sprite is logged and left out without failing
// the rest.
bool Renderer::LoadAtlas(const std::string& indexPath) {
  std::ifstream in(indexPath, std::ios::binary);
  if (!in) {
    Log::Error("renderer: no atlas index \"" + indexPath + "\"");
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string error;
  auto doc = JsonValue::Parse(buffer.str(), &error);
  if (!doc || !doc->isObject()) {
    Log::Error("renderer: atlas index \"" + indexPath + "\" is malformed: " + error);
    return false;
  }
  // "ui/main.json" gives "ui/". Without a slash the search gives npos, which wraps to 0 when 1 is
  // added, so the folder is empty.
  std::string dir = indexPath.substr(0, indexPath.find_last_of('/') + 1);
  const std::string& image = (*doc)["image"].String();
  // The picture has to lie in the index's folder or below it: names with ".." or a leading "/" are
  // refused.
  if (image.empty() || image.find("..") != std::string::npos || image.front() == '/') {
    Log::Error("renderer: atlas index \"" + indexPath + "\" names no usable image");
    return false;
  }
  auto tex = LoadTextureDeferred(dir + image);
  if (!tex) return false;
  for (const auto& [name, s] : (*doc)["sprites"].members()) {
    auto sprite = std::make_shared<Sprite>();
    sprite->name = name;
    sprite->texture = tex;
    sprite->x = s["x"].Int();
    sprite->y = s["y"].Int();
    sprite->w = s["w"].Int();
    sprite->h = s["h"].Int();
    // A missing pivot means the centre, and a missing scale means 100 pixels per unit.
    sprite->pivot = {s["pivotX"].Float(0.5f), s["pivotY"].Float(0.5f)};
    sprite->pixelsPerUnit = s["ppu"].Float(100);
    // Replaces zero and negative values, so that a later division by this number has a positive
    // divisor.
    if (sprite->pixelsPerUnit <= 0) sprite->pixelsPerUnit = 100;
    const JsonValue& border = s["border"];
    for (std::size_t i = 0; i < 4; ++i) sprite->border[i] = border[i].Float(0);
    // The rectangle has to lie fully inside the picture: in one 256 wide, x 200 with w 56 just
    // fits and w 57 is refused.
    if (sprite->w <= 0 || sprite->h <= 0 || sprite->x < 0 || sprite->y < 0 || sprite->x + sprite->w > tex->width() ||
        sprite->y + sprite->h > tex->height()) {
      Log::Error("renderer: sprite \"" + name + "\" lies outside its atlas \"" + indexPath + "\"");
      continue;
    }
    // A name that exists already is replaced, so the atlas loaded last wins.
    sprites_[name] = std::move(sprite);
  }
  return true;
}

// Loads the folder's .json files, without going into subfolders, and returns how many succeeded. A
// folder that does not exist counts as zero and logs nothing.
int Renderer::LoadAtlasFolder(const std::string& dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return 0;
  std::vector<std::filesystem::path> indexes;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.is_regular_file(ec) && entry.path().extension() == ".json") indexes.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes the winner among equal sprite names the same on
  // every machine.
  std::sort(indexes.begin(), indexes.end());
  int loaded = 0;
  for (const auto& index : indexes) loaded += LoadAtlas(index.string()) ? 1 : 0;
  return loaded;
}

std::shared_ptr<Sprite> Renderer::GetSprite(std::string_view name) {
  auto it = sprites_.find(std::string(name));
  if (it != sprites_.end()) return it->second;
  // A new name starts as false here, so each missing sprite is reported once and not on every
  // frame that asks for it.
  auto& warned = warnedMissing_[std::string(name)];
  if (!warned) {
    warned = true;
    Log::Warning("renderer: no sprite named \"" + std::string(name) + "\"");
  }
  return nullptr;
}

// Stores the sprite under the name and also writes that name into the shared object. An existing
// entry is replaced, and null is ignored.
void Renderer::RegisterSprite(const std::string& name, std::shared_ptr<Sprite> sprite) {
  if (!sprite) return;
  sprite->name = name;
  sprites_[name] = std::move(sprite);
}

bool Renderer::HasSprite(std::string_view name) const { return sprites_.contains(std::string(name)); }

std::vector<std::string> Renderer::SpriteNames() const {
  std::vector<std::string> names;
  for (const auto& [k, v] : sprites_) names.push_back(k);
  // Sorted so the list does not depend on the order of the map.
  std::sort(names.begin(), names.end());
  return names;
}

std::shared_ptr<Texture> Renderer::CreateTexture(int width, int height, const std::uint8_t* rgba) {
  if (!impl_->renderer || width <= 0 || height <= 0) return nullptr;
  // ABGR names the bits of a 32-bit number from the top; in little-endian memory its bytes are R,
  // G, B, A, the order the caller passes.
  SDL_Texture* t = SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
  if (!t) return nullptr;
  // Rows are expected without padding, four bytes a pixel. SDL copies the pixels, so the caller
  // may free them afterwards.
  SDL_UpdateTexture(t, nullptr, rgba, width * 4);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return std::make_shared<Texture>(t, width, height);
}

void Renderer::SetSortingLayers(std::vector<std::string> layers) {
  // "Default" is put first when the list lacks it, so the list is never empty; a list that has it
  // keeps its own order.
  if (std::find(layers.begin(), layers.end(), "Default") == layers.end()) layers.insert(layers.begin(), "Default");
  sortingLayers_ = std::move(layers);
}

int Renderer::SortingLayerIndex(std::string_view name) const {
  for (std::size_t i = 0; i < sortingLayers_.size(); ++i) {
    if (sortingLayers_[i] == name) return static_cast<int>(i);
  }
  // An unknown name sorts with the first layer.
  return 0;
}

// Drawing --------------------------------------------------------------------------------------------

void Renderer::FillRect(Rect px, Color color) {
  // Coordinates here are output pixels with y downwards, unlike the world's; WorldToPixel
  // converts.
  if (!impl_->renderer) return;
  DrawCommand c;
  c.kind = DrawCommand::Kind::Fill;
  c.color = {Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a)};
  c.dst = ToSdl(px);
  impl_->Submit(c);
}

void Renderer::DrawTexture(const Texture& texture, Rect srcPx, Rect dstPx, Color tint, float angleDegrees,
                           Vec2 centerPx, bool flipX, bool flipY) {
  // Nothing visible would come of these, so they add no command to the frame.
  if (!impl_->renderer || dstPx.w == 0 || dstPx.h == 0 || tint.a <= 0) return;
  auto* t = static_cast<SDL_Texture*>(texture.native());
  if (!t) return;
  DrawCommand c;
  c.texture = texture.serial();
  c.native = t;
  c.color = {Channel(tint.r), Channel(tint.g), Channel(tint.b), Channel(tint.a)};
  // The source is cut to whole pixels, as SDL takes an integer rectangle here.
  c.src = SDL_Rect{static_cast<int>(srcPx.x), static_cast<int>(srcPx.y), static_cast<int>(srcPx.w), static_cast<int>(srcPx.h)};
  c.dst = ToSdl(dstPx);
  const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
  // Kept apart because just the plain kind can use a scaled copy and has tight bounds; a turned
  // one gets the box around its circle.
  if (angleDegrees == 0 && flip == 0) {
    c.kind = DrawCommand::Kind::Copy;
  } else {
    c.kind = DrawCommand::Kind::CopyEx;
    c.angle = angleDegrees;
    c.center = SDL_FPoint{centerPx.x, centerPx.y};
    c.flip = static_cast<std::uint8_t>(flip);
  }
  impl_->Submit(c);
}

void Renderer::DrawSprite(const Sprite& sprite, Rect dstPx, Color tint, float angleDegrees, Vec2 centerPx, bool flipX,
                          bool flipY) {
  if (!sprite.texture) return;
  DrawTexture(*sprite.texture, Rect{static_cast<float>(sprite.x), static_cast<float>(sprite.y),
                                    static_cast<float>(sprite.w), static_cast<float>(sprite.h)},
              dstPx, tint, angleDegrees, centerPx, flipX, flipY);
}

// Draws a sprite as a 3 x 3 grid: the corners keep their scaled size, the edges stretch one way
// and the middle both ways.
void Renderer::DrawSliced(const Sprite& sprite, Rect dst, Color tint, float borderScale) {
  if (!sprite.texture) return;
  if (!sprite.sliced()) {
    DrawSprite(sprite, dst, tint);
    return;
  }
  // Border order: left, bottom, right, top (source pixels).
  float l = sprite.border[0], b = sprite.border[1], r = sprite.border[2], t = sprite.border[3];
  float dl = l * borderScale, db = b * borderScale, dr = r * borderScale, dt = t * borderScale;
  // Shrink the borders when the box is smaller than them.
  float fx = (dl + dr) > dst.w && dl + dr > 0 ? dst.w / (dl + dr) : 1;
  float fy = (db + dt) > dst.h && db + dt > 0 ? dst.h / (db + dt) : 1;
  // Both borders of an axis shrink alike: 20 + 20 in a box 30 wide gives a factor of 0.75, so each
  // becomes 15 and the middle vanishes.
  dl *= fx;
  dr *= fx;
  dt *= fy;
  db *= fy;
  const float sx[4] = {static_cast<float>(sprite.x), sprite.x + l, sprite.x + sprite.w - r, static_cast<float>(sprite.x + sprite.w)};
  // Texture rows run from the top, so the top border comes first although it is stored last.
  const float sy[4] = {static_cast<float>(sprite.y), sprite.y + t, sprite.y + sprite.h - b, static_cast<float>(sprite.y + sprite.h)};
  // The pieces meet on whole pixels: at a fractional scale each piece's own rounding would leave a
  // one-pixel gap (or overlap) between neighbours.
  const float dx[4] = {std::round(dst.x), std::round(dst.x + dl), std::round(dst.x + dst.w - dr),
                       std::round(dst.x + dst.w)};
  const float dy[4] = {std::round(dst.y), std::round(dst.y + dt), std::round(dst.y + dst.h - db),
                       std::round(dst.y + dst.h)};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      Rect src{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
      Rect d{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
      // Empty pieces are skipped, such as the middle when the borders take up the whole box or a
      // column whose border is zero.
      if (src.w <= 0 || src.h <= 0 || d.w <= 0 || d.h <= 0) continue;
      DrawTexture(*sprite.texture, src, d, tint);
    }
  }
}

// Shows the given share of a sprite, as a progress bar does. Source and destination are cut by the
// same share, so the picture is revealed and not squeezed.
void Renderer::DrawFilled(const Sprite& sprite, Rect dst, Color tint, float amount, bool horizontal) {
  if (!sprite.texture) return;
  amount = std::clamp(amount, 0.0f, 1.0f);
  if (amount <= 0) return;
  Rect src{static_cast<float>(sprite.x), static_cast<float>(sprite.y), static_cast<float>(sprite.w), static_cast<float>(sprite.h)};
  if (horizontal) {
    src.w *= amount;
    dst.w *= amount;
  } else {
    // Vertical fills grow from the bottom.
    float cut = src.h * (1 - amount);
    // Both tops move down by the part left out: at 0.25 of a 40 pixel source, y moves by 30 and 10
    // rows remain.
    src.y += cut;
    src.h -= cut;
    float dcut = dst.h * (1 - amount);
    dst.y += dcut;
    dst.h -= dcut;
  }
  DrawTexture(*sprite.texture, src, dst, tint);
}

// Uses the same size rounding, layout and line height as DrawText, so with a font a box of this
// size fits the text drawn into it. The outline is not included.
Vec2 Renderer::MeasureText(std::string_view utf8, const TextStyle& style, float maxWidth) {
  int px = std::max(1, static_cast<int>(std::lround(style.size)));
  // Passing 0 switches wrapping off for styles that do not wrap.
  auto lines = impl_->Layout(utf8, px, style.bold, style.wrap ? maxWidth : 0);
  float w = 0;
  for (const auto& line : lines) w = std::max(w, static_cast<float>(impl_->LineWidth(line, px, style.bold)));
  TTF_Font* font = impl_->Font(px, 0);
  // Without a font the widths are 0, but a height of 1.2 times the size per line is still given.
  float lineH = font ? static_cast<float>(TTF_FontLineSkip(font)) * style.lineSpacing : style.size * 1.2f;
  return {w, lineH * static_cast<float>(lines.size())};
}

void Renderer::DrawText(std::string_view utf8, Rect dst, const TextStyle& style) {
  if (!impl_->renderer || utf8.empty() || style.color.a <= 0) return;
  int px = std::max(1, static_cast<int>(std::lround(style.size)));
  TTF_Font* font = impl_->Font(px, 0);
  if (!font) return;
  // Wrapping uses the box's width; its height does not cut the text, it only serves the vertical
  // alignment.
  auto lines = impl_->Layout(utf8, px, style.bold, style.wrap ? dst.w : 0);
  float lineH = static_cast<float>(TTF_FontLineSkip(font)) * style.lineSpacing;
  float total = lineH * static_cast<float>(lines.size());
  float y = dst.y;
  // For a box 100 high and text 60 high this starts 20 below the top. Text taller than the box
  // starts above it and sticks out evenly.
  if (style.valign == TextVAlign::Middle) y = dst.y + (dst.h - total) / 2;
  if (style.valign == TextVAlign::Bottom) y = dst.y + dst.h - total;
  int outline = static_cast<int>(std::lround(style.outline));
  for (const auto& line : lines) {
    auto tex = impl_->Line(line, px, 0, style.bold);
    if (tex) {
      float w = static_cast<float>(tex->width());
      float x = dst.x;
      if (style.align == TextAlign::Center) x = dst.x + (dst.w - w) / 2;
      if (style.align == TextAlign::Right) x = dst.x + dst.w - w;
      if (outline > 0) {
        // The outline is a second, larger picture of the same line, drawn first so the face covers
        // its middle. It extends by the outline width on each side and is therefore moved up and
        // left by that much.
        if (auto back = impl_->Line(line, px, outline, style.bold)) {
          Color oc = style.outlineColor;
          // The outline fades together with the text.
          oc.a *= style.color.a;
          DrawTexture(*back, Rect{0, 0, static_cast<float>(back->width()), static_cast<float>(back->height())},
                      Rect{x - static_cast<float>(outline), y - static_cast<float>(outline),
                           static_cast<float>(back->width()), static_cast<float>(back->height())},
                      oc);
        }
      }
      DrawTexture(*tex, Rect{0, 0, w, static_cast<float>(tex->height())}, Rect{x, y, w, static_cast<float>(tex->height())},
                  style.color);
    }
    // Also for lines without a texture, so empty lines keep their space.
    y += lineH;
  }
}

void Renderer::PushClip(Rect px) {
  SDL_Rect r{static_cast<int>(std::floor(px.x)), static_cast<int>(std::floor(px.y)), static_cast<int>(std::ceil(px.w)),
             static_cast<int>(std::ceil(px.h))};
  // A nested clip can only narrow the one around it. If they do not meet, an empty rectangle is
  // pushed, which still keeps each push paired with a pop.
  if (!impl_->clips.empty()) {
    SDL_Rect out;
    if (!SDL_IntersectRect(&r, &impl_->clips.back(), &out)) out = SDL_Rect{0, 0, 0, 0};
    r = out;
  }
  // Each command carries the clip it is drawn with.
  impl_->clips.push_back(r);
}

void Renderer::PopClip() {
  // A pop too many is ignored.
  if (!impl_->clips.empty()) impl_->clips.pop_back();
}

// Cameras and drawables -------------------------------------------------------------------------------

Camera* Renderer::mainCamera() const {
  // The first registered camera with the tag wins; without a tagged one, the first registered.
  // Null when there is none, which callers have to handle.
  for (Camera* c : cameras_) {
    if (c->gameObject().CompareTag("MainCamera")) return c;
  }
  return cameras_.empty() ? nullptr : cameras_.front();
}

void Renderer::AddCamera(Camera* camera) {
  // Registering twice has no effect, so a single RemoveCamera is enough.
  if (std::find(cameras_.begin(), cameras_.end(), camera) == cameras_.end()) cameras_.push_back(camera);
}

void Renderer::RemoveCamera(Camera* camera) { std::erase(cameras_, camera); }

// The same formula as Camera::pixelsPerUnit, but for the main camera; with no camera a half height
// of 5 is assumed, so 960 pixels give 96.
float Renderer::pixelsPerWorldUnit() const {
  Camera* cam = mainCamera();
  float half = cam && cam->orthographicSize > 0 ? cam->orthographicSize : 5;
  return static_cast<float>(height_) / (2 * half);
}

// Gives drawing pixels with y downwards, whereas Camera::WorldToScreenPoint has y upwards. One
// unit above the centre at 96 pixels per unit lands at 480 - 96 = 384 on a screen 960 high.
Vec2 Renderer::WorldToPixel(Vec3 world) const {
  Camera* cam = mainCamera();
  Vec3 c = cam ? cam->transform().position() : Vec3{};
  float ppu = pixelsPerWorldUnit();
  return {(world.x - c.x) * ppu + static_cast<float>(width_) / 2, static_cast<float>(height_) / 2 - (world.y - c.y) * ppu};
}

void Renderer::AddDrawable(Drawable* d) {
  // The slot stored in the drawable tells that it is registered already, without a search.
  if (!d || d->renderSlot_ != Drawable::kNoSlot) return;
  d->renderSlot_ = drawables_.size();
  drawables_.push_back(d);
  ++liveDrawables_;
}

void Renderer::RemoveDrawable(Drawable* d) {
  // The slot must point back to this very drawable; otherwise it is not registered here and
  // nothing changes.
  if (!d || d->renderSlot_ >= drawables_.size() || drawables_[d->renderSlot_] != d) return;
  // The slot is emptied, not erased, so the others keep their registration order (the tie-break
  // of the draw order) and their slots; empty slots are squeezed out once they are many.
  drawables_[d->renderSlot_] = nullptr;
  d->renderSlot_ = Drawable::kNoSlot;
  --liveDrawables_;
  // With 100 slots this runs when the 49th is the last number still live. Small lists are left
  // alone.
  if (drawables_.size() > 64 && liveDrawables_ < drawables_.size() / 2) CompactDrawables();
}

// Moves the live entries forward in place. The write position never passes the read position, and
// each moved drawable gets its new slot, which RemoveDrawable depends on.
void Renderer::CompactDrawables() {
  std::size_t kept = 0;
  for (Drawable* d : drawables_) {
    if (!d) continue;
    d->renderSlot_ = kept;
    drawables_[kept++] = d;
  }
  drawables_.resize(kept);
}

// Drops the plain pointers held to the component, whichever kind it is. Both removals do nothing
// when it is not registered.
void Renderer::ComponentRemoved(Component& component) {
  if (auto* d = detail::ComponentAs<Drawable>(&component)) RemoveDrawable(d);
  if (auto* c = detail::ComponentAs<Camera>(&component)) RemoveCamera(c);
}

int Renderer::AddOverlay(int order, std::function<void(Renderer&)> draw) {
  int id = nextOverlayId_++;
  overlays_.push_back({id, order, std::move(draw)});
  // A stable sort, so overlays of equal order draw in the order they were added, the later ones on
  // top.
  std::stable_sort(overlays_.begin(), overlays_.end(), [](const Overlay& a, const Overlay& b) { return a.order < b.order; });
  return id;
}

void Renderer::RemoveOverlay(int id) {
  // An unknown id removes nothing.
  std::erase_if(overlays_, [id](const Overlay& o) { return o.id == id; });
}

// Frames ---------------------------------------------------------------------------------------------

void Renderer::SetRenderMode(RenderMode mode) {
  // Setting the current mode again does not force a full redraw.
  if (mode == mode_) return;
  mode_ = mode;
  // Another mode records frames another way: the next one is drawn in full.
  impl_->snap = false;
  impl_->prescale = false;
  Invalidate();
}

// Fills m.frame with the commands of one picture and draws nothing yet. Everything the commands
// need at drawing time, such as clips and textures, is either copied into them or kept alive
// meanwhile.
void Renderer::RecordFrame() {
  Impl& m = *impl_;
  m.frame.clear();
  m.clips.clear();
  // Only this combination draws parts of frames, which needs snapped rectangles and bounds;
  // otherwise sizes keep their fractions and bounds stay unset.
  m.snap = m.prescale = mode_ == RenderMode::Changed && m.softwareTarget;
  m.targetW = width_;
  m.targetH = height_;
  m.recording = true;
  Camera* cam = mainCamera();
  Color bg = cam ? cam->backgroundColor : Color::Black();
  DrawCommand clear;
  clear.kind = DrawCommand::Kind::Clear;
  // The background is opaque, whatever alpha the camera's colour has.
  clear.color = {Channel(bg.r), Channel(bg.g), Channel(bg.b), 255};
  // Set by hand because this command bypasses Submit. Covering the whole screen makes it reach
  // into each damaged rectangle, where it paints the background first.
  clear.bounds = SDL_Rect{0, 0, width_, height_};
  m.frame.push_back(clear);

  m.items.clear();
  for (Drawable* d : drawables_) {
    if (!d || !d->isActiveAndEnabled()) continue;
    // Layer, order and depth are looked up once here, so the sort need not ask the objects for
    // each comparison.
    m.items.push_back({d, SortingLayerIndex(d->sortingLayer), d->sortingOrder, d->transform().position().z});
  }
  std::stable_sort(m.items.begin(), m.items.end(), [](const Impl::Item& a, const Impl::Item& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    // A larger z is farther away and is drawn first. Full ties keep the registration order,
    // because the sort is stable.
    return a.z > b.z;
  });
  // DrawWorld calls back into the drawing methods of this renderer, which append to the frame.
  for (const Impl::Item& item : m.items) item.d->DrawWorld(*this);
  lastDrawCount_ = static_cast<int>(m.items.size());

  // Overlays may add or remove overlays while drawing: iterate a copy.
  std::vector<Overlay> overlays = overlays_;
  for (const Overlay& o : overlays) o.draw(*this);
  m.recording = false;
  // Clips that were pushed and not popped end with the frame.
  m.clips.clear();
}

// Decides how much of the recorded frame has to be drawn, draws it, and then trims the caches.
// With full set, or without a valid last frame, everything is drawn.
Renderer::Drawn Renderer::DrawRecorded(bool full) {
  Impl& m = *impl_;
  ++m.drawSerial;
  Drawn drawn = Drawn::Whole;
  // Stays at this value when the motion cannot be measured: a full draw, or lists of different
  // length whose commands cannot be paired.
  lastMotion_ = kLargeMotion;
  if (mode_ == RenderMode::Changed && lastValid_ && !full) {
    if (m.frame.size() == m.last.size()) {
      // How far the fastest changed command moved or grew since the last drawn frame.
      float motion = 0;
      bool same = true;
      for (std::size_t i = 0; i < m.frame.size(); ++i) {
        const DrawCommand& a = m.frame[i];
        const DrawCommand& b = m.last[i];
        if (SameCommand(a, b)) continue;
        same = false;
        // The largest change of any one value counts: a move by 3 across and 4 down gives 4, not
        // 5. An angle counts in degrees alongside pixels.
        motion = std::max({motion, std::fabs(a.dst.x - b.dst.x), std::fabs(a.dst.y - b.dst.y), std::fabs(a.dst.w - b.dst.w),
                           std::fabs(a.dst.h - b.dst.h), std::fabs(a.angle - b.angle)});
      }
      lastMotion_ = motion;
      if (same) drawn = Drawn::Nothing;
    }
    // Returns false when too much changed, and the whole frame is drawn below.
    if (drawn != Drawn::Nothing && m.softwareTarget && DrawChangedParts()) drawn = Drawn::Parts;
  }
  if (drawn == Drawn::Nothing) lastMotion_ = 0;
  if (drawn == Drawn::Whole) {
    m.clipKnown = false;
    for (const DrawCommand& c : m.frame) m.Execute(c, nullptr);
    // Leaves the renderer unclipped for drawing that does not go through SetClip.
    m.SetClip(nullptr);
    stats_.pixels += static_cast<std::uint64_t>(width_) * static_cast<std::uint64_t>(height_);
  }
  if (drawn != Drawn::Nothing) {
    ++stats_.drawn;
    // Swapping reuses the memory of both lists. After Nothing the old list stays, which is as
    // good, since the two are equal.
    std::swap(m.frame, m.last);
    lastValid_ = true;
  }
  // The commands have run, so the textures they pointed to may go now.
  if (m.textsOverBudget) m.TrimTexts();
  if (m.prescale) {
    // Room for the scaled pictures of a few whole screens; what this frame drew stays.
    const std::size_t screenBytes = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4;
    // The budget is 24 MiB or four screens, whichever is more: a 540 x 960 screen stays at 24 MiB,
    // while 1920 x 1080 gets about 33 million bytes.
    m.TrimScaled(std::max<std::size_t>(std::size_t{24} << 20, 4 * screenBytes));
  } else if (!m.scaled.empty()) {
    m.ClearScaled();
  }
  return drawn;
}

// Draws just the damaged rectangles and, with a window, presents them too. Returns false before
// drawing anything if a whole frame is the better choice. Needs a target that still holds the last
// frame.
bool Renderer::DrawChangedParts() {
  Impl& m = *impl_;
  // Where the frame differs from the last one: the commands that differ, at both their old and new
  // places (with a change of length, everything between the common start and the common end).
  m.damage.clear();
  const std::size_t n = m.last.size();
  const std::size_t k = m.frame.size();
  if (n == k) {
    for (std::size_t i = 0; i < k; ++i) {
      if (SameCommand(m.frame[i], m.last[i])) continue;
      // The old place has to be repainted to remove what was there, the new one to show it.
      AddDamage(m.damage, m.last[i].bounds);
      AddDamage(m.damage, m.frame[i].bounds);
    }
  } else {
    // Commands were added or removed, so pairs by index no longer match; the equal runs at both
    // ends are set aside instead.
    std::size_t head = 0;
    while (head < n && head < k && SameCommand(m.frame[head], m.last[head])) ++head;
    // The limits keep the tail from counting commands of the head twice. From A B C D to A B X C D
    // the head is 2 and the tail 2, so only X causes damage.
    std::size_t tail = 0;
    while (tail < n - head && tail < k - head && SameCommand(m.frame[k - 1 - tail], m.last[n - 1 - tail])) ++tail;
    for (std::size_t i = head; i < n - tail; ++i) AddDamage(m.damage, m.last[i].bounds);
    for (std::size_t i = head; i < k - tail; ++i) AddDamage(m.damage, m.frame[i].bounds);
  }
  std::uint64_t area = 0;
  // AddDamage merges rectangles that touch, so no pixel is counted twice.
  for (const SDL_Rect& d : m.damage) area += static_cast<std::uint64_t>(d.w) * static_cast<std::uint64_t>(d.h);
  // The limit is 60 percent: of 540 x 960 = 518400 pixels, more than 311040 damaged ones mean a
  // whole draw.
  const std::uint64_t screen = static_cast<std::uint64_t>(width_) * static_cast<std::uint64_t>(height_);
  // Most of the screen changed: drawing it whole is as cheap.
  if (area * 10 > screen * 6) return false;
  // Each damaged rectangle: the background, then every command that reaches into it, clipped to it.
  m.clipKnown = false;
  for (const SDL_Rect& d : m.damage) {
    // All commands are gone through in frame order, not just the changed ones, since unchanged
    // things above and below must be put back too.
    for (const DrawCommand& c : m.frame) {
      if (SDL_HasIntersection(&c.bounds, &d)) m.Execute(c, &d);
    }
  }
  m.SetClip(nullptr);
  stats_.pixels += area;
  ++stats_.partial;
  if (m.window && !m.damage.empty()) {
    // SDL may hold drawing commands back in a batch; they have to reach the surface before it is
    // shown.
    SDL_RenderFlush(m.renderer);
    // Shows these rectangles alone, which is why Draw does not call Present after a partial draw.
    SDL_UpdateWindowSurfaceRects(m.window, m.damage.data(), static_cast<int>(m.damage.size()));
    ++stats_.presents;
  }
  return true;
}

// Draws a complete frame in any mode without presenting it; SaveScreenshot uses it when nothing
// was drawn yet.
void Renderer::RenderFrame() {
  if (!impl_->renderer) return;
  RecordFrame();
  DrawRecorded(true);
}

void Renderer::BeginFrame(Engine& engine) {
  // SaveScreenshot draws a fresh frame until Draw sets this again.
  drewThisFrame_ = false;
  if (def_.window) PollEvents(engine);
}

void Renderer::Draw(Engine& /*engine*/) {
  ++stats_.frames;
  presentWaited_ = false;
  drewLastFrame_ = false;
  bool capture = !pendingCapture_.empty();
  // In OnDemand a waiting capture is the only reason to draw.
  if (!impl_->renderer || (mode_ == RenderMode::OnDemand && !capture)) return;
  RecordFrame();
  // Other modes redraw in full each time, and so does a capture, which then shows a complete frame
  // on any back end.
  const Drawn drawn = DrawRecorded(mode_ != RenderMode::Changed || capture);
  // A software target still holds an unchanged frame; a GL one's back buffer may not.
  drewThisFrame_ = drawn != Drawn::Nothing || impl_->softwareTarget;
  drewLastFrame_ = drawn != Drawn::Nothing;
  // The pixels are read before Present, after which a GL back buffer no longer has defined
  // contents.
  if (capture) {
    std::string path = std::move(pendingCapture_);
    // Cleared so one request writes one file; a moved-from string is not guaranteed to be empty.
    pendingCapture_.clear();
    SaveScreenshot(path);
  }
  // A frame drawn in parts was presented in parts.
  if (drawn == Drawn::Whole) Present();
}

void Renderer::Present() {
  if (!impl_->window || !impl_->renderer) return;
  SDL_RenderPresent(impl_->renderer);
  ++stats_.presents;
  // Tells that the present call was one that waits for the display, as it does with vsync.
  presentWaited_ = vsync_;
}

double Renderer::secondsSinceInput() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - lastInput_).count();
}

// Sleeps until an event arrives or the time is up, and returns whether one is waiting. Without a
// window it returns false at once.
bool Renderer::WaitForEvents(double seconds) {
  if (!impl_->window || seconds <= 0) return false;
  // Whole milliseconds only: the caller sleeps the rest.
  const int ms = static_cast<int>(seconds * 1000);
  // Passing no event leaves it in the queue for PollEvents. Under one millisecond, such as 0.0005
  // s, the queue is only looked at.
  return ms > 0 ? SDL_WaitEventTimeout(nullptr, ms) == 1 : SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

// Draw writes the file. A second request before that replaces the first, and an empty path cancels
// it.
void Renderer::RequestCapture(std::string path) { pendingCapture_ = std::move(path); }

bool Renderer::SaveScreenshot(const std::string& path) {
  if (!impl_->renderer) return false;
  // Without a drawn frame the target could hold old or undefined pixels.
  if (!drewThisFrame_) RenderFrame();
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!shot) return false;
  // The surface's own pitch is passed, since its rows may be padded. The file is written only if
  // the pixels could be read.
  bool ok = SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) == 0 &&
            IMG_SavePNG(shot, path.c_str()) == 0;
  SDL_FreeSurface(shot);
  if (!ok) {
    Log::Error("renderer: cannot write screenshot \"" + path + "\": " + SDL_GetError());
  } else {
    Log::Info("screenshot written to " + path);
  }
  return ok;
}

bool Renderer::ReadPixels(std::vector<std::uint32_t>& argb) {
  // The buffer gets its full size even on failure, filled with zeros.
  argb.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
  if (!impl_->renderer || argb.empty()) return false;
  return SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(), width_ * 4) == 0;
}

std::optional<Color> Renderer::ReadPixel(int x, int y) {
  if (!impl_->renderer || x < 0 || y < 0 || x >= width_ || y >= height_) return std::nullopt;
  Uint32 pixel = 0;
  SDL_Rect r{x, y, 1, 1};
  if (SDL_RenderReadPixels(impl_->renderer, &r, SDL_PIXELFORMAT_ARGB8888, &pixel, 4) != 0) return std::nullopt;
  // The pixel is 0xAARRGGBB: 0xFFFF8000 gives red 1, green 128 / 255 = 0.502, blue 0 and alpha 1.
  return Color{((pixel >> 16) & 0xFF) / 255.0f, ((pixel >> 8) & 0xFF) / 255.0f, (pixel & 0xFF) / 255.0f,
               ((pixel >> 24) & 0xFF) / 255.0f};
}

// Events ---------------------------------------------------------------------------------------------

namespace {

Key MapKey(SDL_Keycode k) {
  // Letters and digits are mapped by distance, so Key must keep A to Z and Num0 to Num9 in
  // unbroken order, as SDL's codes are.
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
  switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_SPACE: return Key::Space;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_TAB: return Key::Tab;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_F1: return Key::F1;
    case SDLK_F2: return Key::F2;
    case SDLK_F3: return Key::F3;
    case SDLK_F4: return Key::F4;
    case SDLK_F5: return Key::F5;
    case SDLK_F12: return Key::F12;
    default: return Key::Unknown;
  }
}

}  // namespace

// Empties SDL's queue, passing input to Input and window changes to the engine. Returns false once
// a quit event was seen, though the rest of the queue is still handled. Without an Input system
// its events are dropped, but the others still work.
bool Renderer::PollEvents(Engine& engine) {
  Input* input = engine.GetSystem<Input>();
  bool open = true;
  SDL_Event e;
  int winW = 0;
  int winH = 0;
  if (impl_->window) SDL_GetWindowSize(impl_->window, &winW, &winH);
  // Window coordinates to output pixels (they differ on high-density screens), y flipped.
  auto toScreen = [&](float x, float y) {
    // A 540 x 960 window with 1080 x 1920 output doubles both axes, so a click at 270,0 becomes
    // 540,1920 with y counted from the bottom. A window size of zero counts as scale 1.
    float sx = winW > 0 ? static_cast<float>(width_) / static_cast<float>(winW) : 1;
    float sy = winH > 0 ? static_cast<float>(height_) / static_cast<float>(winH) : 1;
    return Vec2{x * sx, static_cast<float>(height_) - y * sy};
  };
  while (SDL_PollEvent(&e)) {
    // This first switch only notes the time of the user's last action, for secondsSinceInput; the
    // second one handles the event.
    switch (e.type) {
      case SDL_MOUSEMOTION:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEWHEEL:
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP:
      case SDL_KEYDOWN:
      case SDL_KEYUP:
      case SDL_TEXTINPUT:
      case SDL_TEXTEDITING:
        lastInput_ = std::chrono::steady_clock::now();
        break;
      default:
        break;
    }
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        engine.Quit();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && impl_->renderer) {
          // The new size applies to the drawing and to pointer positions from here on.
          SDL_GetRendererOutputSize(impl_->renderer, &width_, &height_);
          Invalidate();
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          // What the window showed may be gone: draw it whole again.
          Invalidate();
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          engine.SendApplicationFocus(false);
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
          engine.SendApplicationFocus(true);
        } else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
          engine.SendApplicationPause(true);
        } else if (e.window.event == SDL_WINDOWEVENT_RESTORED) {
          engine.SendApplicationPause(false);
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        // The back end lost what it drew into its textures (and the screen).
        impl_->ClearScaled();
        Invalidate();
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        engine.SendApplicationPause(true);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        engine.SendApplicationPause(false);
        break;
      case SDL_MOUSEMOTION:
        // SDL also reports touches as mouse events under this id. They arrive as finger events as
        // well, so taking both would count a touch twice.
        if (input && e.motion.which != SDL_TOUCH_MOUSEID) input->PushMouseMove(toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (!input || e.button.which == SDL_TOUCH_MOUSEID) break;
        // Left is 0 and right is 1; each other button counts as 2.
        int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
        input->PushMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN,
                               toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        if (!input) break;
        TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began : e.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved;
        // Finger positions run from 0 to 1 with y downwards, whatever the window's size: 0.5,0.25
        // on 540 x 960 gives 270,720.
        Vec2 p{e.tfinger.x * static_cast<float>(width_), (1 - e.tfinger.y) * static_cast<float>(height_)};
        input->PushTouch(static_cast<int>(e.tfinger.fingerId), phase, p);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // Held keys repeat; only the real press and release are passed on.
        if (input && !e.key.repeat) input->PushKey(MapKey(e.key.keysym.sym), e.type == SDL_KEYDOWN);
        break;
      case SDL_TEXTINPUT:
        // Typed text comes separately from the keys, already composed by the keyboard layout or
        // input method, and repeats are kept here.
        if (input) input->PushText(e.text.text);
        break;
      case SDL_TEXTEDITING:
        if (input) input->PushComposition(e.edit.text);
        break;
      default:
        break;
    }
  }
  return open;
}

}  // namespace engine
