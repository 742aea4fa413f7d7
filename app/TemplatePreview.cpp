#include "app/TemplatePreview.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>

#include "engine/canvas/Preview.h"
#include "engine/canvas/UISystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/client/Boot.h"
#include "game/client/LResources.h"
#include "game/client/LocalizedDict.h"
#include "game/client/LocalizedUtil.h"
#include "game/client/SecurePrefs.h"
#include "game/ui/UIRoot.h"
#include "game/ui/audio/InstallAudio.h"

namespace app {

using ZynPlugin::Localization::LanguageEnum;
using ZynPlugin::Localization::Localization;

namespace {

// A template path under the resources that names an existing template file.
bool IsTemplateUnderRoot(const engine::TemplateRegistry& templates, const std::string& path) {
  if (!engine::TemplateRegistry::IsSafePath(path)) return false;
  const std::optional<std::string> file = templates.ResolvePath(path);
  std::error_code ec;
  return file && std::filesystem::is_regular_file(*file, ec);
}

}  // namespace

LanguageEnum RunLanguage() {
  std::optional<std::string> stored;
  try {
    stored = GameClient::SecurePrefs::GetString("lang");
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("The stored language cannot be read (") + e.what() + "); using the system language");
  }
  return GameClient::ChooseLanguage(stored, [] { return Localization::SystemLang(); });
}

bool PreviewScreen(engine::Engine& engine, const std::string& path, LanguageEnum language) {
  auto* ui = engine.GetSystem<engine::UISystem>();
  if (!ui) {
    engine::Log::Error("template preview: the engine has no interface system");
    return false;
  }
  engine::TemplateRegistry& templates = ui->templates();

  // The language and its texts, as the boot sets them before the first screen.
  Localization::Init(language);
  ZynPlugin::Localization::LocalizedDict::Ins().UnLoad();
  ZynPlugin::Localization::LString::Load_ScriptText();
  ZynPlugin::Localization::LString::Load_UIPrefabText();
  templates.SetTextLookup([](const std::string& key) { return ZynPlugin::Localization::LocalizedUtil::t(key); });

  // The game's screens and components, so a screen previews with its real behaviour.
  GameUI::RegisterScreens(templates);
  GameUI::InstallAudio(engine);

  // Screens live in every language's folder, where the screen stack looks for them.
  const std::string localized = Localization::ConvertAssetPath(path);
  if (IsTemplateUnderRoot(templates, localized)) return engine::PreviewTemplate(engine, localized);
  std::error_code ec;
  if (IsTemplateUnderRoot(templates, path) || std::filesystem::is_regular_file(path, ec)) {
    return engine::PreviewTemplate(engine, path);
  }
  engine::Log::Error("template preview: no template at \"" + path + "\" (looked for \"" + localized + "\" and \"" +
                     path + "\" under " + templates.resourceRoot() + ", and for a file \"" + path + "\")");
  return false;
}

}  // namespace app
