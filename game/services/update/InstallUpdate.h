#pragma once
// Puts the hot update into the game; the program calls it once before the first scene loads.
//
// - Every resource loaded by path goes through UResources: the localized loader's text resources and
//   the streaming assets (GameClient::ResourceLoader), sounds (GameUI::AudioClips), pictures
//   (GameUI::Pictures).
// - The boot's update step (Client::Hooks().startUpdateManager) runs UpdateManager::Init with the
//   build's version code and puts the listener on the first screen module (ModMenu).
// - The download bar's screen behaviour is registered with the screens.

namespace ZynPlugin::Update {

void InstallUpdate();
// Takes every hook back (tests).
void UninstallUpdate();

}  // namespace ZynPlugin::Update
