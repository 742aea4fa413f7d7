#pragma once
// The board's sounds go through one player that the sound manager installs; without it the board is
// silent. Names are the sound catalogue's ("swish" is the first clip of its swish list).

#include <functional>
#include <string_view>

using BoardSoundPlayer = std::function<void(std::string_view name)>;

void SetBoardSoundPlayer(BoardSoundPlayer player);
void PlayBoardSound(std::string_view name);
