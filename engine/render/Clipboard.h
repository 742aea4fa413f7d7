#pragma once
// The system clipboard (text). With a window it is the desktop's clipboard (SDL); headless runs, which
// have none, keep the text in the process so tests can read what was copied.

#include <string>
#include <string_view>

namespace engine {

// Puts text on the clipboard; false (and an error logged) when the system refuses it.
bool SetClipboardText(std::string_view text);
// The clipboard's text ("" when empty or not text).
std::string ClipboardText();

}  // namespace engine
