/*
 * Turns resource paths into shared screen templates and passes them to the pool and the stack.
 * Spawn, Cover and Overlay by name get theirs from GetPrefab, whose map keeps one template per
 * path. The pool keys its lists by template identity, so a second open of a path finds the
 * instances of the first.
 */
#include "game/ui/stack/UIMod.h"

#include "engine/core/Log.h"
#include "game/client/LResources.h"
#include "game/client/Localization.h"

namespace ZynUI {

UITemplatePtr UIModBase::GetPrefab(std::string_view name) {
  if (auto it = prefabs_.find(name); it != prefabs_.end()) return it->second;
  std::string path = ZynPlugin::Localization::Localization::ConvertAssetPath(name);
  std::optional<std::string> text = ZynPlugin::Localization::LResources::Load(name);
  if (!text) {
    engine::Log::Error("UIMod: no screen template at \"" + path + "\"");
    return nullptr;
  }
  UITemplatePtr prefab = UITemplate::FromJson(std::string(name), *text, path);
  // Failures are not kept, so a path that could not be loaded or parsed is read again on the next
  // request.
  if (prefab) prefabs_.emplace(std::string(name), prefab);
  return prefab;
}

std::vector<UITemplatePtr> UIModBase::Load(const std::vector<std::string>& names) {
  std::vector<UITemplatePtr> templates;
  templates.reserve(names.size());
  // A failed path leaves a nullptr in its place, which the stack skips.
  for (const std::string& name : names) templates.push_back(GetPrefab(name));
  return templates;
}

engine::GameObject* UIModBase::Spawn(std::string_view name) { return UIPool::Spawn(GetPrefab(name)); }

UIGroupPtr UIModBase::Cover(const std::vector<std::string>& names, bool destroyBefore, const UIArgs& args) {
  return UIStack::Cover(Load(names), destroyBefore, args);
}

UIGroupPtr UIModBase::Overlay(const std::vector<std::string>& names, const UIArgs& args) {
  return UIStack::Overlay(Load(names), args);
}

}  // namespace ZynUI
