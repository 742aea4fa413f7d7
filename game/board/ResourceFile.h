#pragma once
// Reading shipped text files (levels, tables) from the resources root.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "game/board/LoadResult.h"

// Reads root / name into text. name is built by the game itself ("Levels/12"), never taken from
// outside; a name that is empty, absolute or holds ".." is refused all the same. Fails (not logged
// here) when the file is missing, unreadable or longer than maxBytes; text is untouched then.
LoadResult ReadResourceFile(const std::filesystem::path& root, std::string_view name, std::size_t maxBytes,
                            std::string& text);
