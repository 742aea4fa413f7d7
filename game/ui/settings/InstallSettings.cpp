#include "game/ui/settings/InstallSettings.h"

#include "engine/canvas/Template.h"
#include "game/ui/ScreenLinks.h"
#include "game/ui/UIRoot.h"
#include "game/ui/audio/InstallAudio.h"
#include "game/ui/settings/MenuPause.h"
#include "game/ui/settings/MenuSettings.h"

namespace GameUI {

void InstallSettings() {
  AddScreenRegistrar("MenuSettings", [](engine::TemplateRegistry& registry) {
    registry.RegisterBehaviour<MenuSettings>("MenuSettings");
    registry.RegisterBehaviour<MenuPause>("MenuPause");
    // The dialogs' buttons click even where the sound side was installed after the screens.
    if (!registry.HasComponentType("GameUI.AutoAudioBtn")) RegisterAudioComponents(registry);
  });
  Links().MenuSettings = [] { MenuSettings::show(); };
  Links().MenuPause = [] { MenuPause::show(); };
}

}  // namespace GameUI
