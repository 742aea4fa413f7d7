#pragma once
// A screen template: something that builds a fresh instance of one screen. Pools keep their instances
// per template (by identity), so a template is shared: the screen modules hand out one per path.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/JsonValue.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace ZynUI {

class UITemplate {
 public:
  using Builder = std::function<engine::GameObject*(engine::Engine& engine, engine::GameObject* parent)>;

  // A template built by code (tests, screens made at run time).
  static std::shared_ptr<const UITemplate> FromBuilder(std::string name, Builder builder);
  // A screen template parsed from JSON text (engine/canvas/Template.h); nullptr and an error naming
  // `source` when the text is not JSON.
  static std::shared_ptr<const UITemplate> FromJson(std::string name, std::string_view text, std::string source);

  UITemplate(std::string name, Builder builder) : name_(std::move(name)), builder_(std::move(builder)) {}

  const std::string& name() const { return name_; }
  // A new instance under parent, built active; nullptr (logged by the builder) when it cannot be built.
  engine::GameObject* Instantiate(engine::Engine& engine, engine::GameObject* parent) const;

 private:
  std::string name_;
  Builder builder_;
};

using UITemplatePtr = std::shared_ptr<const UITemplate>;

}  // namespace ZynUI
