/*
 * Builds item table rows and finds a row's replacement by looking its index up in the table live
 * at the call.
 */
#include "game/board/ItemKind.h"

#include <utility>

#include "game/board/LevelEditorBase.h"

ItemKind::ItemKind(std::string sprite, ItemColor color, ItemTypes itemType)
    : sprite(std::move(sprite)), color(color), itemType(itemType) {}

ItemKindPtr ItemKind::GetNextBallAfterDestroy() const {
  if (appearBallAfterDestroyNum < 1 || LevelEditorBase::THIS == nullptr) return nullptr;
  return LevelEditorBase::THIS->GetItem(appearBallAfterDestroyNum);
}
