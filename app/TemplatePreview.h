#pragma once
// The --template run: one screen template alone, as the game would show it in the run's language.

#include <string>

#include "game/client/Localization.h"

namespace engine {
class Engine;
}

namespace app {

// The language a run shows, chosen as the game's boot chooses it: the stored choice "lang", else the
// package or device language; anything but zh, zht and en becomes en. Needs the client's static
// services bound to an engine (GameClient::ClientEngine).
ZynPlugin::Localization::LanguageEnum RunLanguage();

// Makes `language` active and loads its text tables, registers the game's screens and sound, then shows
// the template at `path`: a resource path is looked up in the language's folder ("UI/Menu/MainBoard" is
// "<lang>/UI/Menu/MainBoard"), as the screen stack loads screens; a path that is not there is taken as
// it is (under the resources, or a file of one's own). Texts with a key show the language's text.
// Needs the client's static services bound to this engine. False (logged) when nothing was shown.
bool PreviewScreen(engine::Engine& engine, const std::string& path, ZynPlugin::Localization::LanguageEnum language);

}  // namespace app
