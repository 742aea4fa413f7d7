/*
 * Copies and reads clipboard text through SDL once its video subsystem is started, and otherwise
 * through one mutex-guarded string in the process.
 */
#include "engine/render/Clipboard.h"

#include <SDL.h>

#include <mutex>
#include <string>

#include "engine/core/Log.h"

namespace engine {
namespace {

std::mutex& HeadlessMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& HeadlessText() {
  static std::string text;
  return text;
}

bool HasVideo() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

}  // namespace

bool SetClipboardText(std::string_view text) {
  if (!HasVideo()) {
    std::lock_guard lock(HeadlessMutex());
    HeadlessText() = std::string(text);
    return true;
  }
  // SDL wants a terminated string, which a string_view does not promise.
  const std::string copy(text);
  if (SDL_SetClipboardText(copy.c_str()) != 0) {
    Log::Error(std::string("clipboard: the text cannot be copied: ") + SDL_GetError());
    return false;
  }
  return true;
}

std::string ClipboardText() {
  if (!HasVideo()) {
    std::lock_guard lock(HeadlessMutex());
    return HeadlessText();
  }
  char* text = SDL_GetClipboardText();
  std::string out = text ? text : "";
  // SDL allocated this text, so it goes back through SDL_free after the copy.
  SDL_free(text);
  return out;
}

}  // namespace engine
