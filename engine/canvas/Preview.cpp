/*
 * Sets up a minimal scene around one template: it makes sure a UISystem, sprites and a main camera
 * exist, then creates a canvas and builds the template under it. The steps run in that order so
 * that sprites and canvas are ready when the template is instantiated. Only a missing renderer
 * stops it early.
 */
#include "engine/canvas/Preview.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/UISystem.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace engine {

bool PreviewTemplate(Engine& engine, const std::string& path) {
  Renderer* renderer = engine.GetSystem<Renderer>();
  if (!renderer) {
    Log::Error("template preview: the engine has no renderer");
    return false;
  }
  UISystem* ui = engine.GetSystem<UISystem>();
  if (!ui) ui = &engine.AddSystem<UISystem>();
  TemplateRegistry& templates = ui->templates();
  if (renderer->SpriteNames().empty()) {
    const std::string& root = templates.resourceRoot();
    renderer->LoadAtlasFolder(root.empty() ? std::string("art") : root + "/art");
  }

  // A main camera already in the scene is kept.
  if (!renderer->mainCamera()) {
    GameObject* cam = engine.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>();
  }
  GameObject* canvasObject = CreateUIObject(engine, "PreviewCanvas", nullptr);
  canvasObject->AddComponent<Canvas>();
  auto* scaler = canvasObject->AddComponent<CanvasScaler>();
  scaler->screenMatchMode = CanvasScaler::ScreenMatchMode::Expand;

  TemplateDef def;
  def.parent = canvasObject;
  def.strictBehaviours = false;
  GameObject* instance = nullptr;
  // Passing an error code makes the file checks below return false on a file system error instead
  // of throwing.
  std::error_code ec;
  std::optional<std::string> underRoot;
  // Only a path that passes IsSafePath is looked up under the resource root. A file found there
  // wins over one of the same name on disk.
  if (TemplateRegistry::IsSafePath(path)) underRoot = templates.ResolvePath(path);
  if (underRoot && std::filesystem::is_regular_file(*underRoot, ec)) {
    instance = templates.Load(engine, path, def);
  } else if (std::filesystem::is_regular_file(path, ec)) {
    // A developer's own file, named on the command line.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    instance = templates.Instantiate(engine, text.str(), path, def);
  } else {
    Log::Error("template preview: no template at \"" + path + "\"");
  }
  // Null when no file was found or the template could not be built; the camera and canvas created
  // above stay in the scene.
  return instance != nullptr;
}

}  // namespace engine
