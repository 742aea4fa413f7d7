/*
 * Holds a single replaceable player in a function-local static, so it can be installed or called
 * even during static initialisation.
 */
#include "game/board/BoardSound.h"

#include <utility>

namespace {

BoardSoundPlayer& Player() {
  static BoardSoundPlayer player;
  return player;
}

}  // namespace

void SetBoardSoundPlayer(BoardSoundPlayer player) { Player() = std::move(player); }

void PlayBoardSound(std::string_view name) {
  if (Player()) Player()(name);
}
