#include "engine/render/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

Texture::~Texture() {
  if (native_) SDL_DestroyTexture(static_cast<SDL_Texture*>(native_));
}

std::string FindFontFile(const std::string& family) {
  std::string result;
  if (!FcInit()) return result;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
  if (!pattern) {
    FcFini();
    return result;
  }
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &res);
  if (match) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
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

constexpr int kMaxCachedTexts = 768;

SDL_FRect ToSdl(Rect r) { return {r.x, r.y, r.w, r.h}; }

Uint8 Channel(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Splits UTF-8 text into words and spaces, keeping multi-byte characters whole; CJK characters are
// separate break opportunities.
std::vector<std::string> BreakUnits(std::string_view text) {
  std::vector<std::string> units;
  std::string word;
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    len = std::min(len, text.size() - i);
    std::string ch(text.substr(i, len));
    i += len;
    if (ch == " ") {
      if (!word.empty()) units.push_back(std::move(word));
      word.clear();
      units.push_back(" ");
    } else if (len >= 3) {
      if (!word.empty()) units.push_back(std::move(word));
      word.clear();
      units.push_back(ch);
    } else {
      word += ch;
    }
  }
  if (!word.empty()) units.push_back(std::move(word));
  return units;
}

}  // namespace

struct Renderer::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Surface* surface = nullptr;  // headless target
  bool ok = false;
  bool ttf = false;
  std::string fontPath;
  std::unordered_map<int, TTF_Font*> fonts;
  std::unordered_map<int, TTF_Font*> outlineFonts;
  struct CachedText {
    std::shared_ptr<Texture> texture;
    std::uint64_t lastUse = 0;
  };
  std::unordered_map<std::string, CachedText> texts;
  std::uint64_t textClock = 0;
  std::vector<SDL_Rect> clips;

  TTF_Font* Font(int px, int outline) {
    if (!ttf || fontPath.empty()) return nullptr;
    auto& table = outline > 0 ? outlineFonts : fonts;
    int key = px * 64 + outline;
    auto it = table.find(key);
    if (it != table.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(fontPath.c_str(), px);
    if (!f) {
      Log::Error(std::string("font: cannot open ") + fontPath + ": " + TTF_GetError());
      table[key] = nullptr;
      return nullptr;
    }
    if (outline > 0) TTF_SetFontOutline(f, outline);
    table[key] = f;
    return f;
  }

  // White text of one line; tinted at draw time.
  std::shared_ptr<Texture> Line(const std::string& line, int px, int outline, bool bold) {
    std::string key = std::to_string(px) + "|" + std::to_string(outline) + "|" + (bold ? "b" : "") + "|" + line;
    auto it = texts.find(key);
    if (it != texts.end()) {
      it->second.lastUse = ++textClock;
      return it->second.texture;
    }
    TTF_Font* font = Font(px, outline);
    if (!font || line.empty()) return nullptr;
    TTF_SetFontStyle(font, bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
    int w = s->w;
    int h = s->h;
    SDL_FreeSurface(s);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    auto tex = std::make_shared<Texture>(t, w, h);
    if (texts.size() >= kMaxCachedTexts) {
      // Drop the least recently used half.
      std::vector<std::pair<std::uint64_t, std::string>> ages;
      for (auto& [k, v] : texts) ages.emplace_back(v.lastUse, k);
      std::sort(ages.begin(), ages.end());
      for (std::size_t i = 0; i < ages.size() / 2; ++i) texts.erase(ages[i].second);
    }
    texts[key] = {tex, ++textClock};
    return tex;
  }

  int LineWidth(const std::string& line, int px, bool bold) {
    TTF_Font* font = Font(px, 0);
    if (!font || line.empty()) return 0;
    TTF_SetFontStyle(font, bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
    int w = 0;
    int h = 0;
    TTF_SizeUTF8(font, line.c_str(), &w, &h);
    return w;
  }

  std::vector<std::string> Layout(std::string_view text, int px, bool bold, float maxWidth) {
    std::vector<std::string> lines;
    std::size_t start = 0;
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
          if (!current.empty() && LineWidth(candidate, px, bold) > maxWidth) {
            while (!current.empty() && current.back() == ' ') current.pop_back();
            lines.push_back(current);
            current = unit == " " ? "" : unit;
          } else {
            current = std::move(candidate);
          }
        }
        lines.push_back(current);
      }
      start = nl + 1;
    }
    return lines;
  }
};

Renderer::Renderer(RendererDef def) : def_(std::move(def)), impl_(std::make_unique<Impl>()) {
  width_ = def_.width;
  height_ = def_.height;
  // Sprites are drawn at many sizes: filter them smoothly.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  if (def_.window) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      Log::Error(std::string("renderer: cannot start video: ") + SDL_GetError());
      return;
    }
    impl_->window = SDL_CreateWindow(def_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width_, height_,
                                     SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!impl_->window) {
      Log::Error(std::string("renderer: cannot open a window: ") + SDL_GetError());
      return;
    }
    Uint32 flags = SDL_RENDERER_ACCELERATED | (def_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, flags);
    if (!impl_->renderer) impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
    if (impl_->renderer) SDL_GetRendererOutputSize(impl_->renderer, &width_, &height_);
  } else {
    impl_->surface = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (impl_->surface) impl_->renderer = SDL_CreateSoftwareRenderer(impl_->surface);
  }
  if (!impl_->renderer) {
    Log::Error(std::string("renderer: cannot create a renderer: ") + SDL_GetError());
    return;
  }
  SDL_SetRenderDrawBlendMode(impl_->renderer, SDL_BLENDMODE_BLEND);
  IMG_Init(IMG_INIT_PNG);
  impl_->ttf = TTF_WasInit() > 0 || TTF_Init() == 0;
  impl_->fontPath = def_.fontPath.empty() ? FindFontFile("WenQuanYi Micro Hei") : def_.fontPath;
  if (impl_->fontPath.empty()) Log::Warning("renderer: no font found; texts will not be drawn");
  impl_->ok = true;
  mode_ = def_.window ? RenderMode::Always : RenderMode::OnDemand;
}

Renderer::~Renderer() {
  impl_->texts.clear();
  textures_.clear();
  sprites_.clear();
  for (auto& [k, f] : impl_->fonts) {
    if (f) TTF_CloseFont(f);
  }
  for (auto& [k, f] : impl_->outlineFonts) {
    if (f) TTF_CloseFont(f);
  }
  if (impl_->renderer) SDL_DestroyRenderer(impl_->renderer);
  if (impl_->surface) SDL_FreeSurface(impl_->surface);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
}

bool Renderer::ok() const { return impl_->ok; }

// Assets ---------------------------------------------------------------------------------------------

std::shared_ptr<Texture> Renderer::LoadTexture(const std::string& path) {
  auto it = textures_.find(path);
  if (it != textures_.end()) return it->second;
  if (!impl_->renderer) return nullptr;
  SDL_Surface* s = IMG_Load(path.c_str());
  if (!s) {
    Log::Error("renderer: cannot load picture \"" + path + "\": " + IMG_GetError());
    return nullptr;
  }
  SDL_Texture* t = SDL_CreateTextureFromSurface(impl_->renderer, s);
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
  std::ifstream in(path, std::ios::binary);
  unsigned char head[24] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!std::equal(std::begin(kSignature), std::end(kSignature), head) || std::string_view(reinterpret_cast<char*>(head + 12), 4) != "IHDR") {
    return false;
  }
  auto be32 = [&](int at) {
    return (std::uint32_t{head[at]} << 24) | (std::uint32_t{head[at + 1]} << 16) | (std::uint32_t{head[at + 2]} << 8) |
           std::uint32_t{head[at + 3]};
  };
  const std::uint32_t w = be32(16);
  const std::uint32_t h = be32(20);
  if (w == 0 || h == 0 || w > 65535 || h > 65535) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

}  // namespace

std::shared_ptr<Texture> Renderer::LoadTextureDeferred(const std::string& path) {
  auto it = textures_.find(path);
  if (it != textures_.end()) return it->second;
  int w = 0;
  int h = 0;
  // Not a readable PNG: decode now, so a broken file is reported where it is named.
  if (!impl_->renderer || !PngSize(path, w, h)) return LoadTexture(path);
  SDL_Renderer* target = impl_->renderer;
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
  textures_[path] = tex;
  return tex;
}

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
  std::string dir = indexPath.substr(0, indexPath.find_last_of('/') + 1);
  const std::string& image = (*doc)["image"].String();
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
    sprite->pivot = {s["pivotX"].Float(0.5f), s["pivotY"].Float(0.5f)};
    sprite->pixelsPerUnit = s["ppu"].Float(100);
    if (sprite->pixelsPerUnit <= 0) sprite->pixelsPerUnit = 100;
    const JsonValue& border = s["border"];
    for (std::size_t i = 0; i < 4; ++i) sprite->border[i] = border[i].Float(0);
    if (sprite->w <= 0 || sprite->h <= 0 || sprite->x < 0 || sprite->y < 0 || sprite->x + sprite->w > tex->width() ||
        sprite->y + sprite->h > tex->height()) {
      Log::Error("renderer: sprite \"" + name + "\" lies outside its atlas \"" + indexPath + "\"");
      continue;
    }
    sprites_[name] = std::move(sprite);
  }
  return true;
}

int Renderer::LoadAtlasFolder(const std::string& dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return 0;
  std::vector<std::filesystem::path> indexes;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.is_regular_file(ec) && entry.path().extension() == ".json") indexes.push_back(entry.path());
  }
  std::sort(indexes.begin(), indexes.end());
  int loaded = 0;
  for (const auto& index : indexes) loaded += LoadAtlas(index.string()) ? 1 : 0;
  return loaded;
}

std::shared_ptr<Sprite> Renderer::GetSprite(std::string_view name) {
  auto it = sprites_.find(std::string(name));
  if (it != sprites_.end()) return it->second;
  auto& warned = warnedMissing_[std::string(name)];
  if (!warned) {
    warned = true;
    Log::Warning("renderer: no sprite named \"" + std::string(name) + "\"");
  }
  return nullptr;
}

void Renderer::RegisterSprite(const std::string& name, std::shared_ptr<Sprite> sprite) {
  if (!sprite) return;
  sprite->name = name;
  sprites_[name] = std::move(sprite);
}

bool Renderer::HasSprite(std::string_view name) const { return sprites_.contains(std::string(name)); }

std::vector<std::string> Renderer::SpriteNames() const {
  std::vector<std::string> names;
  for (const auto& [k, v] : sprites_) names.push_back(k);
  std::sort(names.begin(), names.end());
  return names;
}

std::shared_ptr<Texture> Renderer::CreateTexture(int width, int height, const std::uint8_t* rgba) {
  if (!impl_->renderer || width <= 0 || height <= 0) return nullptr;
  SDL_Texture* t = SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
  if (!t) return nullptr;
  SDL_UpdateTexture(t, nullptr, rgba, width * 4);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return std::make_shared<Texture>(t, width, height);
}

void Renderer::SetSortingLayers(std::vector<std::string> layers) {
  if (std::find(layers.begin(), layers.end(), "Default") == layers.end()) layers.insert(layers.begin(), "Default");
  sortingLayers_ = std::move(layers);
}

int Renderer::SortingLayerIndex(std::string_view name) const {
  for (std::size_t i = 0; i < sortingLayers_.size(); ++i) {
    if (sortingLayers_[i] == name) return static_cast<int>(i);
  }
  return 0;
}

// Drawing --------------------------------------------------------------------------------------------

void Renderer::FillRect(Rect px, Color color) {
  if (!impl_->renderer) return;
  SDL_SetRenderDrawColor(impl_->renderer, Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a));
  SDL_FRect r = ToSdl(px);
  SDL_RenderFillRectF(impl_->renderer, &r);
}

void Renderer::DrawTexture(const Texture& texture, Rect srcPx, Rect dstPx, Color tint, float angleDegrees,
                           Vec2 centerPx, bool flipX, bool flipY) {
  if (!impl_->renderer || dstPx.w == 0 || dstPx.h == 0 || tint.a <= 0) return;
  auto* t = static_cast<SDL_Texture*>(texture.native());
  if (!t) return;
  SDL_SetTextureColorMod(t, Channel(tint.r), Channel(tint.g), Channel(tint.b));
  SDL_SetTextureAlphaMod(t, Channel(tint.a));
  SDL_Rect src{static_cast<int>(srcPx.x), static_cast<int>(srcPx.y), static_cast<int>(srcPx.w), static_cast<int>(srcPx.h)};
  SDL_FRect dst = ToSdl(dstPx);
  int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
  if (angleDegrees == 0 && flip == 0) {
    SDL_RenderCopyF(impl_->renderer, t, &src, &dst);
    return;
  }
  SDL_FPoint center{centerPx.x, centerPx.y};
  SDL_RenderCopyExF(impl_->renderer, t, &src, &dst, angleDegrees, &center, static_cast<SDL_RendererFlip>(flip));
}

void Renderer::DrawSprite(const Sprite& sprite, Rect dstPx, Color tint, float angleDegrees, Vec2 centerPx, bool flipX,
                          bool flipY) {
  if (!sprite.texture) return;
  DrawTexture(*sprite.texture, Rect{static_cast<float>(sprite.x), static_cast<float>(sprite.y),
                                    static_cast<float>(sprite.w), static_cast<float>(sprite.h)},
              dstPx, tint, angleDegrees, centerPx, flipX, flipY);
}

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
  dl *= fx;
  dr *= fx;
  dt *= fy;
  db *= fy;
  const float sx[4] = {static_cast<float>(sprite.x), sprite.x + l, sprite.x + sprite.w - r, static_cast<float>(sprite.x + sprite.w)};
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
      if (src.w <= 0 || src.h <= 0 || d.w <= 0 || d.h <= 0) continue;
      DrawTexture(*sprite.texture, src, d, tint);
    }
  }
}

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
    src.y += cut;
    src.h -= cut;
    float dcut = dst.h * (1 - amount);
    dst.y += dcut;
    dst.h -= dcut;
  }
  DrawTexture(*sprite.texture, src, dst, tint);
}

Vec2 Renderer::MeasureText(std::string_view utf8, const TextStyle& style, float maxWidth) {
  int px = std::max(1, static_cast<int>(std::lround(style.size)));
  auto lines = impl_->Layout(utf8, px, style.bold, style.wrap ? maxWidth : 0);
  float w = 0;
  for (const auto& line : lines) w = std::max(w, static_cast<float>(impl_->LineWidth(line, px, style.bold)));
  TTF_Font* font = impl_->Font(px, 0);
  float lineH = font ? static_cast<float>(TTF_FontLineSkip(font)) * style.lineSpacing : style.size * 1.2f;
  return {w, lineH * static_cast<float>(lines.size())};
}

void Renderer::DrawText(std::string_view utf8, Rect dst, const TextStyle& style) {
  if (!impl_->renderer || utf8.empty() || style.color.a <= 0) return;
  int px = std::max(1, static_cast<int>(std::lround(style.size)));
  TTF_Font* font = impl_->Font(px, 0);
  if (!font) return;
  auto lines = impl_->Layout(utf8, px, style.bold, style.wrap ? dst.w : 0);
  float lineH = static_cast<float>(TTF_FontLineSkip(font)) * style.lineSpacing;
  float total = lineH * static_cast<float>(lines.size());
  float y = dst.y;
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
        if (auto back = impl_->Line(line, px, outline, style.bold)) {
          Color oc = style.outlineColor;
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
    y += lineH;
  }
}

void Renderer::PushClip(Rect px) {
  SDL_Rect r{static_cast<int>(std::floor(px.x)), static_cast<int>(std::floor(px.y)), static_cast<int>(std::ceil(px.w)),
             static_cast<int>(std::ceil(px.h))};
  if (!impl_->clips.empty()) {
    SDL_Rect out;
    if (!SDL_IntersectRect(&r, &impl_->clips.back(), &out)) out = SDL_Rect{0, 0, 0, 0};
    r = out;
  }
  impl_->clips.push_back(r);
  if (impl_->renderer) SDL_RenderSetClipRect(impl_->renderer, &r);
}

void Renderer::PopClip() {
  if (impl_->clips.empty()) return;
  impl_->clips.pop_back();
  if (!impl_->renderer) return;
  SDL_RenderSetClipRect(impl_->renderer, impl_->clips.empty() ? nullptr : &impl_->clips.back());
}

// Cameras and drawables -------------------------------------------------------------------------------

Camera* Renderer::mainCamera() const {
  for (Camera* c : cameras_) {
    if (c->gameObject().CompareTag("MainCamera")) return c;
  }
  return cameras_.empty() ? nullptr : cameras_.front();
}

void Renderer::AddCamera(Camera* camera) {
  if (std::find(cameras_.begin(), cameras_.end(), camera) == cameras_.end()) cameras_.push_back(camera);
}

void Renderer::RemoveCamera(Camera* camera) { std::erase(cameras_, camera); }

float Renderer::pixelsPerWorldUnit() const {
  Camera* cam = mainCamera();
  float half = cam && cam->orthographicSize > 0 ? cam->orthographicSize : 5;
  return static_cast<float>(height_) / (2 * half);
}

Vec2 Renderer::WorldToPixel(Vec3 world) const {
  Camera* cam = mainCamera();
  Vec3 c = cam ? cam->transform().position() : Vec3{};
  float ppu = pixelsPerWorldUnit();
  return {(world.x - c.x) * ppu + static_cast<float>(width_) / 2, static_cast<float>(height_) / 2 - (world.y - c.y) * ppu};
}

void Renderer::AddDrawable(Drawable* d) {
  if (!d || d->renderSlot_ != Drawable::kNoSlot) return;
  d->renderSlot_ = drawables_.size();
  drawables_.push_back(d);
  ++liveDrawables_;
}

void Renderer::RemoveDrawable(Drawable* d) {
  if (!d || d->renderSlot_ >= drawables_.size() || drawables_[d->renderSlot_] != d) return;
  // The slot is emptied, not erased, so the others keep their registration order (the tie-break
  // of the draw order) and their slots; empty slots are squeezed out once they are many.
  drawables_[d->renderSlot_] = nullptr;
  d->renderSlot_ = Drawable::kNoSlot;
  --liveDrawables_;
  if (drawables_.size() > 64 && liveDrawables_ < drawables_.size() / 2) CompactDrawables();
}

void Renderer::CompactDrawables() {
  std::size_t kept = 0;
  for (Drawable* d : drawables_) {
    if (!d) continue;
    d->renderSlot_ = kept;
    drawables_[kept++] = d;
  }
  drawables_.resize(kept);
}

void Renderer::ComponentRemoved(Component& component) {
  if (auto* d = detail::ComponentAs<Drawable>(&component)) RemoveDrawable(d);
  if (auto* c = detail::ComponentAs<Camera>(&component)) RemoveCamera(c);
}

int Renderer::AddOverlay(int order, std::function<void(Renderer&)> draw) {
  int id = nextOverlayId_++;
  overlays_.push_back({id, order, std::move(draw)});
  std::stable_sort(overlays_.begin(), overlays_.end(), [](const Overlay& a, const Overlay& b) { return a.order < b.order; });
  return id;
}

void Renderer::RemoveOverlay(int id) {
  std::erase_if(overlays_, [id](const Overlay& o) { return o.id == id; });
}

// Frames ---------------------------------------------------------------------------------------------

void Renderer::RenderFrame() {
  if (!impl_->renderer) return;
  Camera* cam = mainCamera();
  Color bg = cam ? cam->backgroundColor : Color::Black();
  SDL_RenderSetClipRect(impl_->renderer, nullptr);
  impl_->clips.clear();
  SDL_SetRenderDrawColor(impl_->renderer, Channel(bg.r), Channel(bg.g), Channel(bg.b), 255);
  SDL_RenderClear(impl_->renderer);

  struct Item {
    Drawable* d;
    int layer;
    int order;
    float z;
  };
  std::vector<Item> items;
  items.reserve(drawables_.size());
  for (Drawable* d : drawables_) {
    if (!d || !d->isActiveAndEnabled()) continue;
    items.push_back({d, SortingLayerIndex(d->sortingLayer), d->sortingOrder, d->transform().position().z});
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    return a.z > b.z;
  });
  for (const Item& item : items) item.d->DrawWorld(*this);
  lastDrawCount_ = static_cast<int>(items.size());

  // Overlays may add or remove overlays while drawing: iterate a copy.
  std::vector<Overlay> overlays = overlays_;
  for (const Overlay& o : overlays) o.draw(*this);
}

void Renderer::BeginFrame(Engine& engine) {
  drewThisFrame_ = false;
  if (def_.window) PollEvents(engine);
}

void Renderer::Draw(Engine& /*engine*/) {
  bool capture = !pendingCapture_.empty();
  if (mode_ == RenderMode::OnDemand && !capture) return;
  RenderFrame();
  drewThisFrame_ = true;
  if (capture) {
    std::string path = std::move(pendingCapture_);
    pendingCapture_.clear();
    SaveScreenshot(path);
  }
  Present();
}

void Renderer::Present() {
  if (impl_->window && impl_->renderer) SDL_RenderPresent(impl_->renderer);
}

void Renderer::RequestCapture(std::string path) { pendingCapture_ = std::move(path); }

bool Renderer::SaveScreenshot(const std::string& path) {
  if (!impl_->renderer) return false;
  if (!drewThisFrame_) RenderFrame();
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!shot) return false;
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

std::optional<Color> Renderer::ReadPixel(int x, int y) {
  if (!impl_->renderer || x < 0 || y < 0 || x >= width_ || y >= height_) return std::nullopt;
  Uint32 pixel = 0;
  SDL_Rect r{x, y, 1, 1};
  if (SDL_RenderReadPixels(impl_->renderer, &r, SDL_PIXELFORMAT_ARGB8888, &pixel, 4) != 0) return std::nullopt;
  return Color{((pixel >> 16) & 0xFF) / 255.0f, ((pixel >> 8) & 0xFF) / 255.0f, (pixel & 0xFF) / 255.0f,
               ((pixel >> 24) & 0xFF) / 255.0f};
}

// Events ---------------------------------------------------------------------------------------------

namespace {

Key MapKey(SDL_Keycode k) {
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

bool Renderer::PollEvents(Engine& engine) {
  Input* input = engine.GetSystem<Input>();
  bool open = true;
  SDL_Event e;
  int winW = 0;
  int winH = 0;
  if (impl_->window) SDL_GetWindowSize(impl_->window, &winW, &winH);
  // Window coordinates to output pixels (they differ on high-density screens), y flipped.
  auto toScreen = [&](float x, float y) {
    float sx = winW > 0 ? static_cast<float>(width_) / static_cast<float>(winW) : 1;
    float sy = winH > 0 ? static_cast<float>(height_) / static_cast<float>(winH) : 1;
    return Vec2{x * sx, static_cast<float>(height_) - y * sy};
  };
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        engine.Quit();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && impl_->renderer) {
          SDL_GetRendererOutputSize(impl_->renderer, &width_, &height_);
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
      case SDL_APP_WILLENTERBACKGROUND:
        engine.SendApplicationPause(true);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        engine.SendApplicationPause(false);
        break;
      case SDL_MOUSEMOTION:
        if (input && e.motion.which != SDL_TOUCH_MOUSEID) input->PushMouseMove(toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (!input || e.button.which == SDL_TOUCH_MOUSEID) break;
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
        Vec2 p{e.tfinger.x * static_cast<float>(width_), (1 - e.tfinger.y) * static_cast<float>(height_)};
        input->PushTouch(static_cast<int>(e.tfinger.fingerId), phase, p);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (input && !e.key.repeat) input->PushKey(MapKey(e.key.keysym.sym), e.type == SDL_KEYDOWN);
        break;
      case SDL_TEXTINPUT:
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
