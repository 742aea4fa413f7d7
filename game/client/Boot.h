#pragma once
// The boot sequence of the menu scene: pick the language, load the text tables, create the client and
// start it. The program calls AddBoot from its "Menu" scene builder; the boot object survives scene
// loads (like the client) and owns the text tables' lifetime: they are emptied when it goes, which is
// at a restart, before the next boot loads them again.

#include <functional>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/platform/SystemLanguage.h"
#include "game/client/Localization.h"

namespace engine {
class Engine;
}

namespace GameClient {

struct BootDef {
  // Where the device language comes from; empty: this process's locale.
  std::function<engine::DeviceLanguage()> deviceLanguage;
};

// Adds the boot object ("MenuBoot") to the engine; the sequence runs when it starts (next update
// phase). Does nothing (logged) when a boot object is alive already.
void AddBoot(engine::Engine& engine, BootDef def = {});

// The stored choice parsed as a language name or number ignoring letter case; when absent, unparsable
// or 0, `systemLang()`; anything but zh, zht or en then becomes en.
ZynPlugin::Localization::LanguageEnum ChooseLanguage(
    const std::optional<std::string>& stored, const std::function<ZynPlugin::Localization::LanguageEnum()>& systemLang);

class MenuBoot : public engine::Component {
 public:
  explicit MenuBoot(BootDef def) : def_(std::move(def)) {}

 protected:
  void Awake() override;
  // 1. language: the protected preference "lang" (unreadable: logged, as absent), else the package or
  //    device language (ChooseLanguage); 2. Localization::Init and the tables "ScriptText" then
  //    "UIPrefabText"; 3. Client::Create; 4. the hot-update manager hook; 5. Client::Init, whose callback
  //    calls the onReady hook when start-up reports no error.
  void Start() override;
  void OnDestroy() override;

 private:
  BootDef def_;
  bool bound_ = false;
};

}  // namespace GameClient
