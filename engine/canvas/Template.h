#pragma once
// Screen templates: object trees read from JSON.
//
//   {
//     "name": "MenuPause", "behaviour": "MenuPause",
//     "bind": {"txtTitle": "Panel/Title", "stars": ["Stars/S1", "Stars/S2"]},
//     "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5], "pos": [0, 0], "size": [0, 0]},
//     "components": [{"type": "Image", "sprite": "panel", "imageType": "Sliced"}],
//     "children": [
//       {"name": "Close", "active": true, "rect": {...},
//        "components": [{"type": "Image"}, {"type": "Button", "onClick": "BtnClose"}]},
//       {"name": "Title", "components": [{"type": "Text", "textKey": "Pause_Title"}]}
//     ]
//   }
//
// A node's "behaviour" names a C++ class registered with RegisterBehaviour; its "bind" paths
// (relative to that node) fill the fields the behaviour declares in DeclareBindings, and widget
// events ("onClick", "onValueChanged", "onEndEdit") call the handlers declared by the nearest
// behaviour at or above the widget. Component references ("targetGraphic", "content", ...) are paths
// relative to the component's node; a leading "/" starts at the template's root.
//
// The tree is built inactive, filled, bound, then activated, so behaviours see their bound fields
// in Awake and OnEnable. Broken JSON, a bad tree, an unknown behaviour or a bind path that names no
// node gives nullptr and one error naming the file (and the line for JSON errors); nothing is
// built. Unknown component types and properties give a warning and are skipped.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/canvas/Events.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonValue.h"
#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

namespace engine {

class Engine;
class TemplateBuild;
class TemplateRegistry;

using TemplateHandlerFn = std::variant<std::function<void()>, std::function<void(bool)>, std::function<void(float)>,
                                       std::function<void(const std::string&)>>;

// The table a behaviour fills in DeclareBindings: bindable fields and handler names.
class TemplateBindings {
 public:
  // A single object, or a component on it (a warning when the object lacks it).
  void Bind(std::string name, Ref<GameObject>& field);
  template <class T>
  void Bind(std::string name, Ref<T>& field);
  // A list of paths in the template.
  void Bind(std::string name, std::vector<Ref<GameObject>>& field);
  template <class T>
  void Bind(std::string name, std::vector<Ref<T>>& field);

  // Handlers that widget events name; a widget with a value may also call a handler without one.
  void Handler(std::string name, std::function<void()> fn);
  void BoolHandler(std::string name, std::function<void(bool)> fn);
  void FloatHandler(std::string name, std::function<void(float)> fn);
  void StringHandler(std::string name, std::function<void(const std::string&)> fn);

 private:
  friend class TemplateBuild;
  // Assigns the objects; returns a warning text, empty when all went well.
  using Binder = std::function<std::string(const std::vector<GameObject*>& objects, bool list)>;
  void AddBinder(std::string name, Binder binder) { binders_[std::move(name)] = std::move(binder); }

  std::map<std::string, Binder, std::less<>> binders_;
  std::map<std::string, TemplateHandlerFn, std::less<>> handlers_;
};

// Base of the C++ classes that templates name as their "behaviour".
class TemplateBehaviour : public Component {
 public:
  // Declares the bindable fields and the handlers; called once while the template is built.
  virtual void DeclareBindings(TemplateBindings& /*bindings*/) {}
};

// The properties of one component entry of a template, read by its type's reader. Reading marks a
// property as known; malformed values give a warning and the default.
class TemplateProps {
 public:
  bool Has(std::string_view key) const;
  const JsonValue& Get(std::string_view key);
  float Float(std::string_view key, float def);
  int Int(std::string_view key, int def);
  bool Bool(std::string_view key, bool def);
  std::string String(std::string_view key, std::string_view def = "");
  // "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] in 0..1.
  Color ColorValue(std::string_view key, Color def);
  // [x, y].
  Vec2 Vector(std::string_view key, Vec2 def);
  // A name from the table; an unknown name warns and gives def.
  template <class E>
  E Enum(std::string_view key, E def, std::initializer_list<std::pair<std::string_view, E>> names);
  // A sprite by name (the registry's own sprites, then the renderer's); nullptr and a warning when missing.
  std::shared_ptr<Sprite> SpriteValue(std::string_view key);
  // Calls assign with the object at the path once the whole tree exists; a warning when there is
  // no such object or assign returns false (the object lacks what is needed).
  void Reference(std::string_view key, std::function<bool(GameObject&)> assign);
  // Runs fn after the references above are resolved (values that need the referenced objects).
  void Later(std::function<void()> fn);
  // Connects the event to the handler named by the property once the behaviours are bound.
  template <class... Args>
  void Event(std::string_view key, UIEvent<Args...>& event);

  GameObject& node() const { return node_; }
  Engine& engine() const;
  void Warn(std::string_view message) const;

 private:
  friend class TemplateBuild;
  TemplateProps(const JsonValue& json, GameObject& node, TemplateBuild& build, int index, std::string where)
      : json_(json), node_(node), build_(build), index_(index), where_(std::move(where)) {}
  void ConnectLater(std::string_view key, std::function<void(const TemplateHandlerFn&, Ref<Component>)> connect,
                    bool takesBool, bool takesFloat, bool takesString);
  void WarnUnknown() const;

  const JsonValue& json_;
  GameObject& node_;
  TemplateBuild& build_;
  int index_;
  std::string where_;
  std::vector<std::string> used_{"type"};
};

struct TemplateDef {
  // The instance's parent (nullptr: a root object).
  GameObject* parent = nullptr;
  // False turns an unknown behaviour into a warning (previews of screens whose classes are absent).
  bool strictBehaviours = true;
};

class TemplateRegistry {
 public:
  using ComponentReader = std::function<void(GameObject& node, TemplateProps& props)>;

  // Registers the built-in widgets.
  TemplateRegistry();

  // Template paths are relative to this folder ("" is the working directory).
  void SetResourceRoot(std::string folder) { root_ = std::move(folder); }
  const std::string& resourceRoot() const { return root_; }

  template <class T>
  void RegisterBehaviour(std::string name) {
    static_assert(std::is_base_of_v<TemplateBehaviour, T>);
    RegisterBehaviour(std::move(name), [](GameObject& o) -> TemplateBehaviour* { return o.AddComponent<T>(); });
  }
  void RegisterBehaviour(std::string name, std::function<TemplateBehaviour*(GameObject&)> factory);
  bool HasBehaviour(std::string_view name) const;

  // A component type for "components" entries: the reader adds the component and reads its properties.
  void RegisterComponent(std::string type, ComponentReader reader);
  template <class T>
  void RegisterComponent(std::string type, std::function<void(T&, TemplateProps&)> read = {}) {
    RegisterComponent(std::move(type), [read = std::move(read)](GameObject& node, TemplateProps& props) {
      T* c = node.AddComponent<T>();
      if (read) read(*c, props);
    });
  }
  bool HasComponentType(std::string_view type) const;

  // Fills texts that carry a "textKey"; without a lookup the template's own "text" stays.
  void SetTextLookup(std::function<std::string(const std::string&)> lookup) { lookup_ = std::move(lookup); }
  bool hasTextLookup() const { return static_cast<bool>(lookup_); }
  // Sets the text of every Text with a key under root (inactive ones too) from the lookup.
  void RefreshTexts(GameObject& root) const;
  void RefreshAllTexts(Engine& engine) const;

  // Sprites made at run time, found by templates before the renderer's atlases.
  void RegisterSprite(std::string name, std::shared_ptr<Sprite> sprite);
  std::shared_ptr<Sprite> FindSprite(Engine& engine, std::string_view name) const;

  // Reads (once, then from the cache) and instantiates the template at path, relative to the resource
  // root; ".json" is added when the name has no extension. Absolute paths and ".." are refused.
  // nullptr and an error line on any failure.
  GameObject* Load(Engine& engine, std::string_view path, GameObject* parent = nullptr);
  GameObject* Load(Engine& engine, std::string_view path, const TemplateDef& def);
  // Instantiates template text; sourceName names it in messages.
  GameObject* Instantiate(Engine& engine, std::string_view json, std::string_view sourceName, const TemplateDef& def = {});
  GameObject* Instantiate(Engine& engine, const JsonValue& json, std::string_view sourceName, const TemplateDef& def = {});

  // Relative, without "..", "." or empty segments, backslashes or NUL.
  static bool IsSafePath(std::string_view path);
  // The file a template path names under the resource root; nullopt (and an error) when refused.
  std::optional<std::string> ResolvePath(std::string_view path) const;
  // Forgets parsed templates (after a content update).
  void ClearCache() { cache_.clear(); }

 private:
  friend class TemplateBuild;
  friend class TemplateProps;

  std::string root_;
  std::unordered_map<std::string, std::function<TemplateBehaviour*(GameObject&)>> behaviours_;
  std::unordered_map<std::string, ComponentReader> components_;
  std::unordered_map<std::string, std::shared_ptr<Sprite>> sprites_;
  std::unordered_map<std::string, std::shared_ptr<const JsonValue>> cache_;
  std::function<std::string(const std::string&)> lookup_;
};

// The engine's UISystem's registry .Load(...); nullptr (and an error) without a UISystem.
GameObject* LoadTemplate(Engine& engine, std::string_view path, GameObject* parent = nullptr);

// Template implementation

template <class T>
void TemplateBindings::Bind(std::string name, Ref<T>& field) {
  AddBinder(std::move(name), [&field](const std::vector<GameObject*>& objects, bool list) -> std::string {
    if (list || objects.size() != 1) return "expects one path";
    T* c = objects[0]->GetComponent<T>();
    if (!c) return "\"" + objects[0]->name() + "\" lacks the component to bind";
    field = c;
    return {};
  });
}

template <class T>
void TemplateBindings::Bind(std::string name, std::vector<Ref<T>>& field) {
  AddBinder(std::move(name), [&field](const std::vector<GameObject*>& objects, bool) -> std::string {
    field.clear();
    std::string missing;
    for (GameObject* o : objects) {
      T* c = o->GetComponent<T>();
      if (!c) missing = "\"" + o->name() + "\" lacks the component to bind";
      field.push_back(c);
    }
    return missing;
  });
}

template <class E>
E TemplateProps::Enum(std::string_view key, E def, std::initializer_list<std::pair<std::string_view, E>> names) {
  if (!Has(key)) return def;
  const JsonValue& v = Get(key);
  if (v.isString()) {
    for (const auto& [name, value] : names) {
      if (v.String() == name) return value;
    }
  }
  Warn("property \"" + std::string(key) + "\" has an unknown value");
  return def;
}

template <class... Args>
void TemplateProps::Event(std::string_view key, UIEvent<Args...>& event) {
  using Tuple = std::tuple<std::decay_t<Args>...>;
  constexpr bool kBool = std::is_same_v<Tuple, std::tuple<bool>>;
  constexpr bool kFloat = std::is_same_v<Tuple, std::tuple<float>>;
  constexpr bool kString = std::is_same_v<Tuple, std::tuple<std::string>>;
  ConnectLater(
      key,
      [&event](const TemplateHandlerFn& handler, Ref<Component> owner) {
        if (auto* plain = std::get_if<std::function<void()>>(&handler)) {
          event.AddListener([fn = *plain, owner](Args...) {
            if (owner) fn();
          });
          return;
        }
        if constexpr (kBool) {
          if (auto* fn = std::get_if<std::function<void(bool)>>(&handler)) {
            event.AddListener([fn = *fn, owner](bool v) {
              if (owner) fn(v);
            });
          }
        } else if constexpr (kFloat) {
          if (auto* fn = std::get_if<std::function<void(float)>>(&handler)) {
            event.AddListener([fn = *fn, owner](float v) {
              if (owner) fn(v);
            });
          }
        } else if constexpr (kString) {
          if (auto* fn = std::get_if<std::function<void(const std::string&)>>(&handler)) {
            event.AddListener([fn = *fn, owner](const std::string& v) {
              if (owner) fn(v);
            });
          }
        }
      },
      kBool, kFloat, kString);
}

}  // namespace engine
