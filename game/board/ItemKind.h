#pragma once
// One row of the item table: what a cell code stands for. A plain record; balls share their row through
// an ItemKindPtr, so a row outlives every ball made from it even if the table is reloaded.

#include <memory>
#include <string>

#include "game/board/LevelEnums.h"

struct ItemKind;
using ItemKindPtr = std::shared_ptr<const ItemKind>;

struct ItemKind {
  ItemKind() = default;
  // A row of that picture, colour and kind; every other field keeps its default (score 10).
  ItemKind(std::string sprite, ItemColor color, ItemTypes itemType);

  // The row that replaces this one when it is broken open (appearBallAfterDestroyNum of the live
  // table, LevelEditorBase::THIS); nullptr when the index is below 1, outside the table, or no table
  // is live.
  ItemKindPtr GetNextBallAfterDestroy() const;

  std::string sprite;  // picture name in the sprite atlases; empty only for the empty row 0
  ItemColor color = ItemColor::NONE;
  ItemTypes itemType = ItemTypes::Simple;
  Powerups powerUp = Powerups::NONE;  // the power of an Extra row
  std::string prefab;                 // decoration template added to the ball; empty: none
  ApplyingPrefabTypes applyingPrefab = ApplyingPrefabTypes::Replace;
  std::string onDestroyEffect;  // effect template shown when the ball is destroyed; empty: none
  int appearBallAfterDestroyNum = 0;
  int score = 10;
  // Object tag of the ball ("light", "cloud": the light and cloud check looks for them); empty: the ball
  // template's own tag.
  std::string tag;
};
