#pragma once

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "game/board/LevelData.h"
#include "game/board/LevelEditorBase.h"

namespace boardtest {

// The repository root: $FIZZ_SOURCE (set by CTest), else the tree the test was built from.
inline std::filesystem::path SourceDir() {
  const char* env = std::getenv("FIZZ_SOURCE");
  return (env != nullptr && *env != '\0') ? std::filesystem::path(env) : std::filesystem::path(FIZZ_SOURCE_FALLBACK);
}

inline std::string Lines(std::initializer_list<std::string_view> lines, std::string_view end = "\n") {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += end;
  }
  return text;
}

// Puts the level store, its links and the live settings object back to a fresh process's state.
inline void ResetStore() {
  LevelData::Current() = LevelData{};
  LevelData::SetSessionLink({});
  LevelData::SetResourceRoot({});
}

}  // namespace boardtest
