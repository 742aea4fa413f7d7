/*
 * Wraps a way of building a screen into a template object. FromJson parses the text once and wraps
 * the result in a builder, so FromBuilder and Instantiate treat both kinds alike.
 */
#include "game/ui/stack/UITemplate.h"

#include "engine/canvas/Template.h"
#include "engine/canvas/UISystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace ZynUI {

std::shared_ptr<const UITemplate> UITemplate::FromBuilder(std::string name, Builder builder) {
  return std::make_shared<const UITemplate>(std::move(name), std::move(builder));
}

std::shared_ptr<const UITemplate> UITemplate::FromJson(std::string name, std::string_view text, std::string source) {
  std::string error;
  std::optional<engine::JsonValue> parsed = engine::JsonValue::Parse(text, &error);
  if (!parsed) {
    engine::Log::Error("template \"" + source + "\": " + error);
    return nullptr;
  }
  // Shared with the closure because std::function copies its target; the copies then refer to one
  // parsed document, which lives as long as the builder.
  auto json = std::make_shared<const engine::JsonValue>(std::move(*parsed));
  return FromBuilder(std::move(name),
                     [json, source](engine::Engine& engine, engine::GameObject* parent) -> engine::GameObject* {
                       // Looked up at build time, so a template can be parsed without the
                       // interface system.
                       auto* ui = engine.GetSystem<engine::UISystem>();
                       if (!ui) {
                         engine::Log::Error("template \"" + source + "\": the engine has no interface system");
                         return nullptr;
                       }
                       engine::TemplateDef def;
                       def.parent = parent;
                       return ui->templates().Instantiate(engine, *json, source, def);
                     });
}

engine::GameObject* UITemplate::Instantiate(engine::Engine& engine, engine::GameObject* parent) const {
  // An empty builder gives nullptr without a log entry.
  return builder_ ? builder_(engine, parent) : nullptr;
}

}  // namespace ZynUI
