/*
 * Starts the client from a single persistent component. AddBoot() creates the object, Awake()
 * binds the engine for the client code, and Start() settles the language, loads the texts, then
 * creates and initialises the client. OnDestroy() empties the texts and releases the binding.
 */
#include "game/client/Boot.h"

#include <exception>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/client/Client.h"
#include "game/client/ClientEngine.h"
#include "game/client/LResources.h"
#include "game/client/LocalizedDict.h"
#include "game/client/SecurePrefs.h"

namespace GameClient {

using ZynPlugin::Localization::LanguageEnum;
using ZynPlugin::Localization::Localization;

void AddBoot(engine::Engine& engine, BootDef def) {
  for (MenuBoot* boot : engine.FindObjectsOfType<MenuBoot>()) {
    // An object already being destroyed does not count, so a new boot can be added while the old
    // one is on its way out.
    if (!boot->gameObject().isDestroying()) {
      engine::Log::Warning("[客户端]The boot object exists already");
      return;
    }
  }
  engine::GameObject* object = engine.CreateObject("MenuBoot");
  engine.DontDestroyOnLoad(object);
  object->AddComponent<MenuBoot>(std::move(def));
}

LanguageEnum ChooseLanguage(const std::optional<std::string>& stored, const std::function<LanguageEnum()>& systemLang) {
  LanguageEnum language = LanguageEnum::unkonwn;
  if (stored) {
    if (auto parsed = ZynPlugin::Localization::ParseLanguage(*stored, true)) language = *parsed;
  }
  if (language == LanguageEnum::unkonwn && systemLang) language = systemLang();
  // This also applies to a stored choice: one that parses to another language becomes en without
  // asking the system. With nothing stored and no systemLang, the result is en as well.
  if (language != LanguageEnum::zh && language != LanguageEnum::zht && language != LanguageEnum::en) {
    language = LanguageEnum::en;
  }
  return language;
}

void MenuBoot::Awake() {
  ClientEngine::Bind(engine());
  // Lets OnDestroy() unbind only if Awake() got as far as binding.
  bound_ = true;
}

void MenuBoot::Start() {
  std::optional<std::string> stored;
  try {
    stored = SecurePrefs::GetString("lang");
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("[客户端]The stored language cannot be read (") + e.what() +
                       "); using the system language");
  }
  engine::DeviceLanguage device = def_.deviceLanguage ? def_.deviceLanguage() : engine::SystemLanguage();
  LanguageEnum language = ChooseLanguage(stored, [device] { return Localization::SystemLang(device); });
  Localization::Init(language);
  ZynPlugin::Localization::LString::Load_ScriptText();
  ZynPlugin::Localization::LString::Load_UIPrefabText();

  Client* client = Client::Create(engine());
  if (const auto& startUpdate = Client::Hooks().startUpdateManager) startUpdate(client->Config.VersionCode);
  // Init may finish later, so the callback captures nothing and does not depend on this component
  // still being alive.
  client->Init([](const std::exception_ptr& error) {
    if (error) return;  // the loading board stays up
    if (const auto& ready = Client::Hooks().onReady) ready();
  });
}

void MenuBoot::OnDestroy() {
  ZynPlugin::Localization::LocalizedDict::Ins().UnLoad();
  if (bound_) ClientEngine::Unbind(engine());
  bound_ = false;
}

}  // namespace GameClient
