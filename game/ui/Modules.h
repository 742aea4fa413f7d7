#pragma once
// The screen modules of the interface root: menus, boards and dialogs (ModMenu), the loading board
// (ModLoad) and toasts (ModTip); and the shared screens' second menu module (UI::ModMenu), which
// behaves like ModMenu.

#include "game/ui/stack/UIMod.h"

namespace GameUI {

class ModMenu : public ZynUI::UIMod<ModMenu> {};
class ModLoad : public ZynUI::UIMod<ModLoad> {};
class ModTip : public ZynUI::UIMod<ModTip> {};

}  // namespace GameUI

namespace UI {

class ModMenu : public ZynUI::UIMod<ModMenu> {};

}  // namespace UI
