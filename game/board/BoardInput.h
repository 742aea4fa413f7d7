#pragma once
// The board's reading of the pointer: which input rule applies (touches on phones, the mouse
// elsewhere) and whether the pointer is over an interface element.

namespace engine {
class Engine;
}

// True when the shot follows the first touch (Android, iOS); false when it follows the left mouse
// button. Tests may switch it.
bool BoardUsesTouches();
void SetBoardUsesTouches(bool touches);

// True when the pointer is over an element of the interface that takes input (the interface system's
// answer); false when there is no interface system.
bool IsPointerOverInterface(const engine::Engine& engine);
