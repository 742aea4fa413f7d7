/*
 * Turns JSON descriptions of UI trees into live objects. Load maps a relative path to a file,
 * parses it once and caches the result; Instantiate hands the JSON to a TemplateBuild, which lives
 * for a single instantiation. The build checks the tree, creates the objects, then lets the
 * registered component readers fill them through TemplateProps. Whatever needs other nodes
 * (references, deferred values, event handlers) is queued by the readers and settled once all
 * components exist. Shape errors refuse the whole template, while unknown keys, component types
 * and bad property values are logged and skipped.
 */
#include "engine/canvas/Template.h"

#include <fstream>
#include <sstream>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/InputField.h"
#include "engine/canvas/Layout.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/ScrollRect.h"
#include "engine/canvas/Selectable.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/UISystem.h"
#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

// Keeps empty parts: "a//b" gives "a", "" and "b", and a trailing slash gives an empty last part.
// IsSafePath relies on this to refuse such paths. The result has at least one part, and the parts
// are views into the caller's text, so they must not outlive it.
std::vector<std::string_view> Split(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

std::optional<Vec2> ReadVec2(const JsonValue& v) {
  if (v.isArray() && v.size() == 2 && v[0].isNumber() && v[1].isNumber()) return Vec2{v[0].Float(), v[1].Float()};
  return std::nullopt;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts "#RRGGBB", "#RRGGBBAA" or a list of three or four numbers; alpha is 1 when left out.
// "#FF8000" becomes 1, 128 / 255 = 0.502, 0, 1. List entries are taken as they stand, without
// dividing by 255. Anything else gives nullopt, so the caller can warn and keep its default.
std::optional<Color> ReadColor(const JsonValue& v) {
  if (v.isString()) {
    const std::string& s = v.String();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return std::nullopt;
    float channels[4] = {1, 1, 1, 1};
    // i steps over digit pairs after the "#", and k counts the channel: the pairs start at 1, 3, 5
    // and, with alpha, 7.
    for (std::size_t i = 1, k = 0; i + 1 < s.size(); i += 2, ++k) {
      int hi = HexDigit(s[i]);
      int lo = HexDigit(s[i + 1]);
      if (hi < 0 || lo < 0) return std::nullopt;
      channels[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
  }
  if (v.isArray() && (v.size() == 3 || v.size() == 4)) {
    for (const JsonValue& c : v.items()) {
      if (!c.isNumber()) return std::nullopt;
    }
    return Color{v[0].Float(), v[1].Float(), v[2].Float(), v.size() == 4 ? v[3].Float() : 1.0f};
  }
  return std::nullopt;
}

// Shared by the text alignment and the layout groups' childAlignment, so both accept the same
// names.
const std::initializer_list<std::pair<std::string_view, TextAnchor>> kAnchors = {
    {"UpperLeft", TextAnchor::UpperLeft},     {"UpperCenter", TextAnchor::UpperCenter},
    {"UpperRight", TextAnchor::UpperRight},   {"MiddleLeft", TextAnchor::MiddleLeft},
    {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
    {"LowerLeft", TextAnchor::LowerLeft},     {"LowerCenter", TextAnchor::LowerCenter},
    {"LowerRight", TextAnchor::LowerRight},
};

}  // namespace


// The binder keeps a reference to the field, so the field must still exist when BindBehaviours
// calls it. An empty string returned means success; other text is the problem to log. A list is
// refused even when it holds a single path, so the JSON form has to match the field.
void TemplateBindings::Bind(std::string name, Ref<GameObject>& field) {
  AddBinder(std::move(name), [&field](const std::vector<GameObject*>& objects, bool list) -> std::string {
    if (list || objects.size() != 1) return "expects one path";
    field = objects[0];
    return {};
  });
}

// A single path is accepted here too and gives a vector of one. The old contents of the field are
// replaced.
void TemplateBindings::Bind(std::string name, std::vector<Ref<GameObject>>& field) {
  AddBinder(std::move(name), [&field](const std::vector<GameObject*>& objects, bool) -> std::string {
    field.assign(objects.begin(), objects.end());
    return {};
  });
}

// The four kinds of handler share one map keyed by name, so declaring a name again replaces the
// earlier handler, even one of another kind. Which kind is stored decides what ConnectEvents will
// accept for an event.
void TemplateBindings::Handler(std::string name, std::function<void()> fn) { handlers_[std::move(name)] = std::move(fn); }
void TemplateBindings::BoolHandler(std::string name, std::function<void(bool)> fn) { handlers_[std::move(name)] = std::move(fn); }
void TemplateBindings::FloatHandler(std::string name, std::function<void(float)> fn) { handlers_[std::move(name)] = std::move(fn); }
void TemplateBindings::StringHandler(std::string name, std::function<void(const std::string&)> fn) {
  handlers_[std::move(name)] = std::move(fn);
}


// One instantiation: validates the whole tree first, then builds it inactive, fills, binds, activates.
class TemplateBuild {
 public:
  // The source name and the definition are copied into the build; the registry and the engine are
  // only referred to and must outlive it.
  TemplateBuild(TemplateRegistry& registry, Engine& engine, std::string_view source, const TemplateDef& def)
      : registry_(registry), engine_(engine), source_(source), def_(def) {}

  // Returns the root object, or nullptr when the tree is refused. The order of the steps matters:
  // each one uses what the steps before it have set up.
  GameObject* Run(const JsonValue& root) {
    std::string error;
    // Checked in full before the first object is created, so a refused template leaves nothing
    // behind to clean up.
    if (!Validate(root, root, "", error)) {
      Log::Error("template \"" + source_ + "\": " + error);
      return nullptr;
    }
    GameObject* object = Build(root, def_.parent, -1, root["name"].String());
    // All objects exist by now, but a component may still refer to one on a later node. That is
    // why readers queue their references instead of resolving them here.
    for (std::size_t i = 0; i < nodes_.size(); ++i) AddComponents(static_cast<int>(i));
    for (auto& assign : references_) assign();
    // Binding has to come before the events, because DeclareBindings is also where behaviours name
    // their handlers.
    BindBehaviours();
    // Connected after the queued work, so initial values set there do not reach the handlers named
    // in the template.
    ConnectEvents();
    registry_.RefreshTexts(*object);
    // The root's own "active" key is honoured only here; a missing key means active.
    object->SetActive(root["active"].Bool(true));
    return object;
  }

  Engine& engine() { return engine_; }
  TemplateRegistry& registry() { return registry_; }
  const std::string& source() const { return source_; }

  void Warn(const std::string& where, std::string_view message) const {
    Log::Warning("template \"" + source_ + "\": " + where + ": " + std::string(message));
  }

  // The object at path from node index (a leading "/" starts at the root); nullptr when none.
  GameObject* Resolve(int index, std::string_view path) const {
    if (index < 0 || nodes_.empty()) return nullptr;
    GameObject* at = nodes_[static_cast<std::size_t>(index)].object;
    if (!path.empty() && path[0] == '/') {
      // The root's own name is not part of such a path: "/Panel/Title" looks for Panel among the
      // root's children. "/" alone gives the root itself.
      at = nodes_.front().object;
      path.remove_prefix(1);
    }
    if (path.empty() || path == ".") return at;
    return at->FindChild(path);
  }

  // One queue for references and for other delayed work, run in the order it was filled: by node,
  // parents before their children, and within a node in the order the readers asked.
  void AddReference(std::function<void()> assign) { references_.push_back(std::move(assign)); }

  // An event waiting for its handler, which is known only by name until the behaviours have
  // declared theirs. The three flags tell which kinds of value the event can pass on.
  struct PendingEvent {
    int node;
    std::string handler;
    std::string where;
    std::function<void(const TemplateHandlerFn&, Ref<Component>)> connect;
    bool takesBool;
    bool takesFloat;
    bool takesString;
  };
  void AddEvent(PendingEvent e) { events_.push_back(std::move(e)); }

 private:
  // One object of the tree. Nodes are stored parents first, so index 0 is the root and a parent's
  // index is lower than its children's; the root's own parent is -1. json points into the caller's
  // parsed tree, which must stay alive until Run returns. The path is used in messages.
  struct Node {
    const JsonValue* json;
    GameObject* object;
    int parent;
    std::string path;
    TemplateBehaviour* behaviour = nullptr;
    TemplateBindings bindings;
  };

  // Follows the path rules of Resolve, but on the JSON, so that bind targets can be checked while
  // no object exists yet. Of several children with the same name the first one is taken.
  static const JsonValue* FindJson(const JsonValue& root, const JsonValue& from, std::string_view path) {
    const JsonValue* at = &from;
    if (!path.empty() && path[0] == '/') {
      at = &root;
      path.remove_prefix(1);
    }
    if (path.empty() || path == ".") return at;
    for (std::string_view part : Split(path)) {
      const JsonValue* next = nullptr;
      for (const JsonValue& child : (*at)["children"].items()) {
        if (child["name"].isString() && child["name"].String() == part) {
          next = &child;
          break;
        }
      }
      if (!next) return nullptr;
      at = next;
    }
    return at;
  }

  // Checks a node and then its children, and stops at the first error. Only the overall shape is
  // tested here; component types, their properties and the entries of "rect" are looked at while
  // building, where a mistake costs a warning and not the whole template.
  bool Validate(const JsonValue& root, const JsonValue& node, const std::string& parentPath, std::string& error) {
    if (!node.isObject()) {
      error = "node under \"" + parentPath + "\" is not an object";
      return false;
    }
    const JsonValue& name = node["name"];
    // A "/" in a name would make the node impossible to reach, since paths are split there.
    if (!name.isString() || name.String().empty() || name.String().find('/') != std::string::npos) {
      error = "node under \"" + (parentPath.empty() ? std::string("(root)") : parentPath) +
              "\" needs a \"name\" (text without \"/\")";
      return false;
    }
    std::string path = parentPath.empty() ? name.String() : parentPath + "/" + name.String();
    auto fail = [&](const std::string& what) {
      error = "node \"" + path + "\": " + what;
      return false;
    };
    for (const auto& [key, value] : node.members()) {
      static const char* kKnown[] = {"name", "active", "rect", "components", "children", "behaviour", "bind"};
      // A misspelt key is only reported, so the rest of the node is still used.
      if (std::find_if(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return key == k; }) == std::end(kKnown)) {
        Warn("node \"" + path + "\"", "unknown key \"" + key + "\" skipped");
      }
    }
    if (node.Has("active") && !node["active"].isBool()) return fail("\"active\" must be true or false");
    if (node.Has("rect") && !node["rect"].isObject()) return fail("\"rect\" must be an object");
    if (node.Has("components")) {
      if (!node["components"].isArray()) return fail("\"components\" must be a list");
      for (const JsonValue& c : node["components"].items()) {
        if (!c.isObject() || !c["type"].isString()) return fail("each component needs a \"type\"");
      }
    }
    if (node.Has("behaviour")) {
      const JsonValue& b = node["behaviour"];
      if (!b.isString()) return fail("\"behaviour\" must be a class name");
      // With strictBehaviours an unregistered class refuses the template. Without it the node is
      // kept, and AddComponents logs the behaviour as skipped.
      if (!registry_.HasBehaviour(b.String()) && def_.strictBehaviours) return fail("unknown behaviour \"" + b.String() + "\"");
    }
    if (node.Has("bind")) {
      const JsonValue& bind = node["bind"];
      if (!bind.isObject()) return fail("\"bind\" must be an object");
      if (!node.Has("behaviour")) return fail("\"bind\" needs a \"behaviour\"");
      for (const auto& [field, target] : bind.members()) {
        std::vector<const JsonValue*> paths;
        if (target.isString()) {
          paths.push_back(&target);
        } else if (target.isArray()) {
          for (const JsonValue& p : target.items()) paths.push_back(&p);
        } else {
          return fail("bind \"" + field + "\" must be a path or a list of paths");
        }
        // A single path and a list go through the same check. A target that is missing from the
        // JSON refuses the template here, before anything is built.
        for (const JsonValue* p : paths) {
          if (!p->isString()) return fail("bind \"" + field + "\" must be a path or a list of paths");
          if (!FindJson(root, node, p->String())) return fail("bind \"" + field + "\": no node at \"" + p->String() + "\"");
        }
      }
    }
    if (node.Has("children")) {
      if (!node["children"].isArray()) return fail("\"children\" must be a list");
      for (const JsonValue& child : node["children"].items()) {
        if (!Validate(root, child, path, error)) return false;
      }
    }
    return true;
  }

  // Creates the object and its RectTransform, then recurses into the children. No other components
  // are added yet, so the whole hierarchy stands before the first reader runs.
  GameObject* Build(const JsonValue& json, GameObject* parent, int parentIndex, const std::string& path) {
    GameObject* object = engine_.CreateObject(json["name"].String(), parent);
    // The root stays inactive until everything is filled and bound.
    if (parentIndex < 0) object->SetActive(false);
    // A child takes its own "active" setting at once; it cannot show early because the root above
    // it is inactive.
    if (parentIndex >= 0 && !json["active"].Bool(true)) object->SetActive(false);
    auto* rt = object->AddComponent<RectTransform>();
    ApplyRect(*rt, json["rect"], "node \"" + path + "\"");
    // Children are given this index and not a pointer to the node, because nodes_ grows during the
    // recursion and may move its elements.
    int index = static_cast<int>(nodes_.size());
    nodes_.push_back({&json, object, parentIndex, path, nullptr, {}});
    for (const JsonValue& child : json["children"].items()) Build(child, object, index, path + "/" + child["name"].String());
    return object;
  }

  // A missing "rect" leaves the defaults. Keys are applied one by one, so a bad entry is reported
  // and skipped without losing the others.
  void ApplyRect(RectTransform& rt, const JsonValue& rect, const std::string& where) {
    if (!rect.isObject()) return;
    for (const auto& [key, value] : rect.members()) {
      if (key == "rotation") {
        if (value.isNumber()) {
          rt.transform().SetLocalRotation(value.Float());
        } else {
          Warn(where, "rect \"rotation\" must be a number");
        }
        continue;
      }
      // A single number scales x and y alike: 2 gives (2, 2, 1). The [x, y] form is handled at the
      // end of the loop; z stays 1 in both.
      if (key == "scale" && value.isNumber()) {
        rt.transform().SetLocalScale(Vec3{value.Float(), value.Float(), 1});
        continue;
      }
      auto v = ReadVec2(value);
      // Tested before the value's shape, so an unknown key is reported as unknown and not as a
      // malformed vector.
      if (key != "anchorMin" && key != "anchorMax" && key != "anchor" && key != "pivot" && key != "pos" && key != "size" &&
          key != "scale") {
        Warn(where, "unknown rect key \"" + key + "\" skipped");
        continue;
      }
      if (!v) {
        Warn(where, "rect \"" + key + "\" must be [x, y]");
        continue;
      }
      if (key == "anchorMin") rt.anchorMin = *v;
      if (key == "anchorMax") rt.anchorMax = *v;
      // Shorthand for a point anchor: both corners get the same value.
      if (key == "anchor") rt.anchorMin = rt.anchorMax = *v;
      if (key == "pivot") rt.pivot = *v;
      if (key == "size") rt.sizeDelta = *v;
      if (key == "pos") rt.SetAnchoredPosition(*v);
      if (key == "scale") rt.transform().SetLocalScale(Vec3{v->x, v->y, 1});
    }
  }

  // Fills one node's components in the order of the list and creates the behaviour last, so its
  // factory can already find them on the object. Unknown types are skipped with a warning, and the
  // remaining entries are still read.
  void AddComponents(int index) {
    Node& node = nodes_[static_cast<std::size_t>(index)];
    const JsonValue& json = *node.json;
    for (const JsonValue& entry : json["components"].items()) {
      const std::string& type = entry["type"].String();
      std::string where = "node \"" + node.path + "\": " + type;
      auto it = registry_.components_.find(type);
      if (it == registry_.components_.end()) {
        Warn("node \"" + node.path + "\"", "unknown component type \"" + type + "\" skipped");
        continue;
      }
      // The props object lives for this one entry and records which keys the reader asks for.
      // WarnUnknown must therefore come after the reader has run.
      TemplateProps props(entry, *node.object, *this, index, where);
      it->second(*node.object, props);
      props.WarnUnknown();
    }
    if (json.Has("behaviour")) {
      const std::string& name = json["behaviour"].String();
      auto it = registry_.behaviours_.find(name);
      if (it == registry_.behaviours_.end()) {
        Warn("node \"" + node.path + "\"", "behaviour \"" + name + "\" is not registered; skipped");
      } else {
        node.behaviour = it->second(*node.object);
      }
    }
  }

  // Lets each behaviour declare its fields and handlers, then fills the fields from "bind". Nodes
  // whose behaviour was skipped, or whose factory returned nullptr, are passed over together with
  // their binds.
  void BindBehaviours() {
    for (Node& node : nodes_) {
      if (!node.behaviour) continue;
      // Also needed when the node has no "bind", since the handlers declared here are looked up by
      // ConnectEvents.
      node.behaviour->DeclareBindings(node.bindings);
      std::string where = "node \"" + node.path + "\": " + (*node.json)["behaviour"].String();
      for (const auto& [field, target] : (*node.json)["bind"].members()) {
        auto binder = node.bindings.binders_.find(field);
        if (binder == node.bindings.binders_.end()) {
          Warn(where, "no bindable field \"" + field + "\"; skipped");
          continue;
        }
        std::vector<GameObject*> objects;
        // The node's position in nodes_, worked out from its address; the vector does not grow in
        // this step.
        int index = static_cast<int>(&node - nodes_.data());
        if (target.isString()) {
          objects.push_back(Resolve(index, target.String()));
        } else {
          for (const JsonValue& p : target.items()) objects.push_back(Resolve(index, p.String()));
        }
        // The binder is told whether the JSON held a list, since a list of one path and a plain
        // path give the same objects.
        std::string problem = binder->second(objects, target.isArray());
        if (!problem.empty()) Warn(where, "bind \"" + field + "\": " + problem);
      }
    }
  }

  // Finds the handler for each queued event and joins the two. An event whose handler is missing
  // or does not fit is logged and left unconnected.
  void ConnectEvents() {
    for (PendingEvent& e : events_) {
      const TemplateHandlerFn* handler = nullptr;
      Component* owner = nullptr;
      // Searches from the event's own node towards the root, and the nearest behaviour that
      // declares the name wins. For a button inside a row inside a dialog, a row behaviour without
      // "Close" is passed over and the dialog's is used.
      for (int i = e.node; i >= 0 && !handler; i = nodes_[static_cast<std::size_t>(i)].parent) {
        Node& n = nodes_[static_cast<std::size_t>(i)];
        if (!n.behaviour) continue;
        auto it = n.bindings.handlers_.find(e.handler);
        if (it != n.bindings.handlers_.end()) {
          handler = &it->second;
          owner = n.behaviour;
        }
      }
      if (!handler) {
        Warn(e.where, "no behaviour above declares the handler \"" + e.handler + "\"");
        continue;
      }
      // The index in the variant tells the argument: 0 none, 1 bool, 2 float, 3 string. A handler
      // without an argument fits any event; the others need the matching flag. Reordering the
      // variant's types would break this test.
      std::size_t kind = handler->index();
      bool fits = kind == 0 || (kind == 1 && e.takesBool) || (kind == 2 && e.takesFloat) || (kind == 3 && e.takesString);
      if (!fits) {
        Warn(e.where, "handler \"" + e.handler + "\" takes a value this event does not give");
        continue;
      }
      // The handler is stored in this build's nodes and goes away with them, so connect has to
      // copy it if it is to be called later.
      e.connect(*handler, Ref<Component>(owner));
    }
  }

  TemplateRegistry& registry_;
  Engine& engine_;
  std::string source_;
  // A copy, so the caller's definition is not needed after construction.
  TemplateDef def_;
  std::vector<Node> nodes_;
  std::vector<std::function<void()>> references_;
  std::vector<PendingEvent> events_;
};


// Does not count as reading the key. A reader that only asks Has would still see the key reported
// by WarnUnknown.
bool TemplateProps::Has(std::string_view key) const { return json_.Has(key); }

// Marks the key as known, even if the value later proves to have the wrong type; a bad value is
// thus not reported a second time as an unknown property.
const JsonValue& TemplateProps::Get(std::string_view key) {
  if (std::find(used_.begin(), used_.end(), key) == used_.end()) used_.emplace_back(key);
  return json_[key];
}

Engine& TemplateProps::engine() const { return build_.engine(); }

void TemplateProps::Warn(std::string_view message) const { build_.Warn(where_, message); }

void TemplateProps::WarnUnknown() const {
  for (const auto& [key, value] : json_.members()) {
    if (std::find(used_.begin(), used_.end(), key) == used_.end()) Warn("unknown property \"" + key + "\" skipped");
  }
}

// A missing key gives the default silently, a value of the wrong type gives it with a warning. The
// other typed getters follow the same rule.
float TemplateProps::Float(std::string_view key, float def) {
  if (!Has(key)) return def;
  const JsonValue& v = Get(key);
  if (!v.isNumber()) {
    Warn("property \"" + std::string(key) + "\" must be a number");
    return def;
  }
  return v.Float();
}

int TemplateProps::Int(std::string_view key, int def) {
  if (!Has(key)) return def;
  const JsonValue& v = Get(key);
  if (!v.isNumber()) {
    Warn("property \"" + std::string(key) + "\" must be a number");
    return def;
  }
  return v.Int();
}

bool TemplateProps::Bool(std::string_view key, bool def) {
  if (!Has(key)) return def;
  const JsonValue& v = Get(key);
  if (!v.isBool()) {
    Warn("property \"" + std::string(key) + "\" must be true or false");
    return def;
  }
  return v.Bool();
}

std::string TemplateProps::String(std::string_view key, std::string_view def) {
  if (!Has(key)) return std::string(def);
  const JsonValue& v = Get(key);
  if (!v.isString()) {
    Warn("property \"" + std::string(key) + "\" must be text");
    return std::string(def);
  }
  return v.String();
}

// Readers pass the component's present colour as the default, so a missing or malformed value
// leaves it as it was.
Color TemplateProps::ColorValue(std::string_view key, Color def) {
  if (!Has(key)) return def;
  auto c = ReadColor(Get(key));
  if (!c) {
    Warn("property \"" + std::string(key) + "\" must be \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a]");
    return def;
  }
  return *c;
}

Vec2 TemplateProps::Vector(std::string_view key, Vec2 def) {
  if (!Has(key)) return def;
  auto v = ReadVec2(Get(key));
  if (!v) {
    Warn("property \"" + std::string(key) + "\" must be [x, y]");
    return def;
  }
  return *v;
}

// An empty name gives nullptr without a warning, while a name that is not found is reported. As a
// missing key gives nullptr too, readers test Has first when they want to keep the present sprite.
std::shared_ptr<Sprite> TemplateProps::SpriteValue(std::string_view key) {
  std::string name = String(key);
  if (name.empty()) return nullptr;
  auto sprite = build_.registry().FindSprite(engine(), name);
  if (!sprite) Warn("no sprite named \"" + name + "\"");
  return sprite;
}

// Queues the lookup until all components exist. The assign callback returns false when the target
// object lacks the component it wants, which is then logged.
void TemplateProps::Reference(std::string_view key, std::function<bool(GameObject&)> assign) {
  if (!Has(key)) return;
  if (!Get(key).isString()) {
    Warn("property \"" + std::string(key) + "\" must be a path");
    return;
  }
  // Copied because this props object is gone by the time the queued function runs. The build
  // itself may be captured by reference, since it owns the queue.
  std::string path = Get(key).String();
  TemplateBuild& build = build_;
  int index = index_;
  std::string where = where_;
  std::string name(key);
  build.AddReference([&build, index, path, where, name, assign = std::move(assign)] {
    GameObject* target = build.Resolve(index, path);
    if (!target) {
      build.Warn(where, "\"" + name + "\": no node at \"" + path + "\"");
      return;
    }
    if (!assign(*target)) build.Warn(where, "\"" + name + "\": \"" + path + "\" lacks the needed component");
  });
}

// Uses the same queue as Reference, so work queued after a reference runs after it has been
// resolved. Readers depend on that order.
void TemplateProps::Later(std::function<void()> fn) { build_.AddReference(std::move(fn)); }

// Queues an event with the node it belongs to, which is where the search for the handler starts. A
// missing or empty handler name connects nothing.
void TemplateProps::ConnectLater(std::string_view key, std::function<void(const TemplateHandlerFn&, Ref<Component>)> connect,
                                 bool takesBool, bool takesFloat, bool takesString) {
  std::string handler = String(key);
  if (handler.empty()) return;
  build_.AddEvent({index_, handler, where_ + " \"" + std::string(key) + "\"", std::move(connect), takesBool, takesFloat, takesString});
}


namespace {

// Fills a component's Ref field from a path. The field is captured by reference and written later,
// so it must belong to the component and not to a local variable.
template <class T>
void ComponentRef(TemplateProps& props, std::string_view key, Ref<T>& field) {
  props.Reference(key, [&field](GameObject& o) {
    T* c = o.GetComponent<T>();
    // Assigned even when the component is not there, so a failed lookup leaves the field empty and
    // not at its old value.
    field = c;
    return c != nullptr;
  });
}

void ReadGraphic(Graphic& g, TemplateProps& p) {
  g.color = p.ColorValue("color", g.color);
  g.raycastTarget = p.Bool("raycastTarget", g.raycastTarget);
}

// Shared by the button, toggle, input field and slider readers; each calls it before reading its
// own properties.
void ReadSelectable(Selectable& s, TemplateProps& p) {
  s.interactable = p.Bool("interactable", s.interactable);
  s.transition = p.Enum("transition", s.transition,
                        {{"None", Selectable::Transition::None},
                         {"ColorTint", Selectable::Transition::ColorTint},
                         {"SpriteSwap", Selectable::Transition::SpriteSwap}});
  ComponentRef(p, "targetGraphic", s.targetGraphic);
  s.normalColor = p.ColorValue("normalColor", s.normalColor);
  s.highlightedColor = p.ColorValue("highlightedColor", s.highlightedColor);
  s.pressedColor = p.ColorValue("pressedColor", s.pressedColor);
  s.disabledColor = p.ColorValue("disabledColor", s.disabledColor);
  // Has separates "not given", which keeps the present sprite, from a name that leads to nullptr.
  if (p.Has("highlightedSprite")) s.highlightedSprite = p.SpriteValue("highlightedSprite");
  if (p.Has("pressedSprite")) s.pressedSprite = p.SpriteValue("pressedSprite");
  if (p.Has("disabledSprite")) s.disabledSprite = p.SpriteValue("disabledSprite");
}

// Reads the settings common to the vertical and horizontal groups. Padding may be one number for
// all sides, a list or an object with named sides; 8 gives 8 on all four.
void ReadLayoutGroup(LayoutGroup& g, TemplateProps& p) {
  if (p.Has("padding")) {
    const JsonValue& v = p.Get("padding");
    if (v.isNumber()) {
      g.padding = {v.Float(), v.Float(), v.Float(), v.Float()};
    } else if (v.isArray() && v.size() == 4) {
      // The list order is left, right, top, bottom, the same as the names in the object form
      // below.
      g.padding = {v[0].Float(), v[1].Float(), v[2].Float(), v[3].Float()};
    } else if (v.isObject()) {
      g.padding = {v["left"].Float(), v["right"].Float(), v["top"].Float(), v["bottom"].Float()};
    } else {
      p.Warn("property \"padding\" must be a number, [left, right, top, bottom] or an object");
    }
  }
  g.spacing = p.Float("spacing", g.spacing);
  g.childAlignment = p.Enum("childAlignment", g.childAlignment, kAnchors);
  g.childControlWidth = p.Bool("childControlWidth", g.childControlWidth);
  g.childControlHeight = p.Bool("childControlHeight", g.childControlHeight);
  g.childForceExpandWidth = p.Bool("childForceExpandWidth", g.childForceExpandWidth);
  g.childForceExpandHeight = p.Bool("childForceExpandHeight", g.childForceExpandHeight);
}

}  // namespace

// Registers the readers of the built-in components. Most pass the component's present value as the
// default, so a template overrides only what it names and the class keeps its own defaults.
TemplateRegistry::TemplateRegistry() {
  RegisterComponent<Image>("Image", [](Image& c, TemplateProps& p) {
    ReadGraphic(c, p);
    if (p.Has("sprite")) c.sprite = p.SpriteValue("sprite");
    // The key is "imageType" because "type" already names the component in the entry.
    c.type = p.Enum("imageType", c.type,
                    {{"Simple", Image::Type::Simple}, {"Sliced", Image::Type::Sliced}, {"Filled", Image::Type::Filled}});
    c.fillAmount = p.Float("fillAmount", c.fillAmount);
    c.fillMethod = p.Enum("fillMethod", c.fillMethod,
                          {{"Horizontal", Image::FillMethod::Horizontal}, {"Vertical", Image::FillMethod::Vertical}});
    c.preserveAspect = p.Bool("preserveAspect", c.preserveAspect);
    c.pixelsPerUnitMultiplier = p.Float("pixelsPerUnitMultiplier", c.pixelsPerUnitMultiplier);
    c.grey = p.Bool("grey", c.grey);
    // Last, after the sprite and the other image settings are in place.
    if (p.Bool("nativeSize", false)) c.SetNativeSize();
  });
  RegisterComponent<RawImage>("RawImage", [](RawImage& c, TemplateProps& p) { ReadGraphic(c, p); });
  RegisterComponent<Text>("Text", [](Text& c, TemplateProps& p) {
    ReadGraphic(c, p);
    c.text = p.String("text", c.text);
    // With a lookup set, a key that is not empty wins: RefreshTexts replaces the text at the end
    // of the build.
    c.textKey = p.String("textKey", c.textKey);
    c.fontSize = p.Float("fontSize", c.fontSize);
    c.alignment = p.Enum("alignment", c.alignment, kAnchors);
    c.wrap = p.Bool("wrap", c.wrap);
    c.bold = p.Bool("bold", c.bold);
    c.lineSpacing = p.Float("lineSpacing", c.lineSpacing);
    c.bestFit = p.Bool("bestFit", c.bestFit);
    c.minSize = p.Float("minSize", c.minSize);
    c.maxSize = p.Float("maxSize", c.maxSize);
    c.outline = p.Float("outline", c.outline);
    c.outlineColor = p.ColorValue("outlineColor", c.outlineColor);
    c.grey = p.Bool("grey", c.grey);
  });
  RegisterComponent<Button>("Button", [](Button& c, TemplateProps& p) {
    ReadSelectable(c, p);
    p.Event("onClick", c.onClick);
  });
  RegisterComponent<Toggle>("Toggle", [](Toggle& c, TemplateProps& p) {
    ReadSelectable(c, p);
    // Set before the toggle joins its group, which happens in the queued reference below. If A and
    // B are both on in one group, A joins first, then B joins and turns A off, so the last one to
    // join stays on.
    c.SetIsOnWithoutNotify(p.Bool("isOn", false));
    ComponentRef(p, "graphic", c.graphic);
    Toggle* toggle = &c;
    p.Reference("group", [toggle](GameObject& o) {
      auto* g = o.GetComponent<ToggleGroup>();
      if (g) toggle->SetGroup(g);
      return g != nullptr;
    });
    p.Event("onValueChanged", c.onValueChanged);
  });
  RegisterComponent<ToggleGroup>("ToggleGroup", [](ToggleGroup& c, TemplateProps& p) {
    c.allowSwitchOff = p.Bool("allowSwitchOff", c.allowSwitchOff);
  });
  RegisterComponent<InputField>("InputField", [](InputField& c, TemplateProps& p) {
    ReadSelectable(c, p);
    ComponentRef(p, "textComponent", c.textComponent);
    ComponentRef(p, "placeholder", c.placeholder);
    c.characterLimit = p.Int("characterLimit", c.characterLimit);
    c.contentType = p.Enum("contentType", c.contentType,
                           {{"Standard", InputField::ContentType::Standard},
                            {"Password", InputField::ContentType::Password},
                            {"IntegerNumber", InputField::ContentType::IntegerNumber},
                            {"Alphanumeric", InputField::ContentType::Alphanumeric}});
    c.caretColor = p.ColorValue("caretColor", c.caretColor);
    c.caretWidth = p.Float("caretWidth", c.caretWidth);
    c.caretBlinkPeriod = p.Float("caretBlinkPeriod", c.caretBlinkPeriod);
    std::string text = p.String("text");
    InputField* field = &c;
    // The text goes in once the text component is known.
    p.Later([field, text] { field->SetTextWithoutNotify(text); });
    p.Event("onValueChanged", c.onValueChanged);
    p.Event("onEndEdit", c.onEndEdit);
  });
  RegisterComponent<ScrollRect>("ScrollRect", [](ScrollRect& c, TemplateProps& p) {
    ComponentRef(p, "content", c.content);
    ComponentRef(p, "viewport", c.viewport);
    c.horizontal = p.Bool("horizontal", c.horizontal);
    c.vertical = p.Bool("vertical", c.vertical);
    c.movementType = p.Enum("movementType", c.movementType,
                            {{"Unrestricted", ScrollRect::MovementType::Unrestricted},
                             {"Elastic", ScrollRect::MovementType::Elastic},
                             {"Clamped", ScrollRect::MovementType::Clamped}});
    c.elasticity = p.Float("elasticity", c.elasticity);
    c.inertia = p.Bool("inertia", c.inertia);
    c.decelerationRate = p.Float("decelerationRate", c.decelerationRate);
    p.Event("onValueChanged", c.onValueChanged);
  });
  RegisterComponent<Slider>("Slider", [](Slider& c, TemplateProps& p) {
    ReadSelectable(c, p);
    ComponentRef(p, "fillRect", c.fillRect);
    ComponentRef(p, "handleRect", c.handleRect);
    c.direction = p.Enum("direction", c.direction,
                         {{"LeftToRight", Slider::Direction::LeftToRight},
                          {"RightToLeft", Slider::Direction::RightToLeft},
                          {"BottomToTop", Slider::Direction::BottomToTop},
                          {"TopToBottom", Slider::Direction::TopToBottom}});
    c.minValue = p.Float("minValue", c.minValue);
    c.maxValue = p.Float("maxValue", c.maxValue);
    c.wholeNumbers = p.Bool("wholeNumbers", c.wholeNumbers);
    // Read after minValue, which serves as the default: with "minValue" 5 and no "value" the
    // slider starts at 5.
    float value = p.Float("value", c.minValue);
    Slider* slider = &c;
    // Queued behind the fillRect and handleRect references, so both are resolved when the value
    // places them.
    p.Later([slider, value] { slider->SetValueWithoutNotify(value); });
    p.Event("onValueChanged", c.onValueChanged);
  });
  RegisterComponent<VerticalLayoutGroup>("VerticalLayoutGroup", [](VerticalLayoutGroup& c, TemplateProps& p) { ReadLayoutGroup(c, p); });
  RegisterComponent<HorizontalLayoutGroup>("HorizontalLayoutGroup",
                                           [](HorizontalLayoutGroup& c, TemplateProps& p) { ReadLayoutGroup(c, p); });
  RegisterComponent<ContentSizeFitter>("ContentSizeFitter", [](ContentSizeFitter& c, TemplateProps& p) {
    using Fit = ContentSizeFitter::FitMode;
    // Named so that both axes can use the same table.
    std::initializer_list<std::pair<std::string_view, Fit>> modes = {
        {"Unconstrained", Fit::Unconstrained}, {"MinSize", Fit::MinSize}, {"PreferredSize", Fit::PreferredSize}};
    c.horizontalFit = p.Enum("horizontalFit", c.horizontalFit, modes);
    c.verticalFit = p.Enum("verticalFit", c.verticalFit, modes);
  });
  RegisterComponent<LayoutElement>("LayoutElement", [](LayoutElement& c, TemplateProps& p) {
    c.minWidth = p.Float("minWidth", c.minWidth);
    c.minHeight = p.Float("minHeight", c.minHeight);
    c.preferredWidth = p.Float("preferredWidth", c.preferredWidth);
    c.preferredHeight = p.Float("preferredHeight", c.preferredHeight);
    c.flexibleWidth = p.Float("flexibleWidth", c.flexibleWidth);
    c.flexibleHeight = p.Float("flexibleHeight", c.flexibleHeight);
    c.ignoreLayout = p.Bool("ignoreLayout", c.ignoreLayout);
  });
  // Needs no reader because it takes no properties from the template.
  RegisterComponent<RectMask>("RectMask");
  RegisterComponent<CanvasGroup>("CanvasGroup", [](CanvasGroup& c, TemplateProps& p) {
    c.alpha = p.Float("alpha", c.alpha);
    c.interactable = p.Bool("interactable", c.interactable);
    c.blocksRaycasts = p.Bool("blocksRaycasts", c.blocksRaycasts);
    c.ignoreParentGroups = p.Bool("ignoreParentGroups", c.ignoreParentGroups);
  });
  RegisterComponent<Canvas>("Canvas", [](Canvas& c, TemplateProps& p) {
    c.sortingOrder = p.Int("sortingOrder", c.sortingOrder);
    // The JSON key is shorter than the field's name.
    c.sortingLayerName = p.String("sortingLayer", c.sortingLayerName);
    c.overrideSorting = p.Bool("overrideSorting", c.overrideSorting);
  });
  RegisterComponent<CanvasScaler>("CanvasScaler", [](CanvasScaler& c, TemplateProps& p) {
    c.referenceResolution = p.Vector("referenceResolution", c.referenceResolution);
    c.screenMatchMode = p.Enum("screenMatchMode", c.screenMatchMode,
                               {{"MatchWidthOrHeight", CanvasScaler::ScreenMatchMode::MatchWidthOrHeight},
                                {"Expand", CanvasScaler::ScreenMatchMode::Expand},
                                {"Shrink", CanvasScaler::ScreenMatchMode::Shrink}});
    c.matchWidthOrHeight = p.Float("matchWidthOrHeight", c.matchWidthOrHeight);
  });
}


// Registering a name again replaces the earlier factory. Trees already built are not affected.
void TemplateRegistry::RegisterBehaviour(std::string name, std::function<TemplateBehaviour*(GameObject&)> factory) {
  behaviours_[std::move(name)] = std::move(factory);
}

bool TemplateRegistry::HasBehaviour(std::string_view name) const { return behaviours_.contains(std::string(name)); }

void TemplateRegistry::RegisterComponent(std::string type, ComponentReader reader) { components_[std::move(type)] = std::move(reader); }

bool TemplateRegistry::HasComponentType(std::string_view type) const { return components_.contains(std::string(type)); }

// A sprite without a name takes the one it is registered under. The name is copied before it is
// moved into the map.
void TemplateRegistry::RegisterSprite(std::string name, std::shared_ptr<Sprite> sprite) {
  if (sprite && sprite->name.empty()) sprite->name = name;
  sprites_[std::move(name)] = std::move(sprite);
}

// Registered sprites come before the renderer's, so a registration can stand in for a sprite of
// the same name. A name registered with nullptr also ends the search, without asking the renderer.
std::shared_ptr<Sprite> TemplateRegistry::FindSprite(Engine& engine, std::string_view name) const {
  auto it = sprites_.find(std::string(name));
  if (it != sprites_.end()) return it->second;
  Renderer* r = engine.GetSystem<Renderer>();
  return r ? r->GetSprite(name) : nullptr;
}

// Without a lookup the texts stay as the template wrote them. Texts that have no key are not
// touched.
void TemplateRegistry::RefreshTexts(GameObject& root) const {
  if (!lookup_) return;
  for (Text* t : root.GetComponentsInChildren<Text>(true)) {
    if (!t->textKey.empty()) t->text = lookup_(t->textKey);
  }
}

// Existing texts hold the words they were given when built, so this must run for them to follow a
// changed lookup.
void TemplateRegistry::RefreshAllTexts(Engine& engine) const {
  for (GameObject* root : engine.RootObjects()) RefreshTexts(*root);
}

// Looks at the text alone, not at the disk. "menus/main" passes; "/menus", "menus/", "a//b",
// "../main", and paths with a backslash, a colon or a null character are refused.
bool TemplateRegistry::IsSafePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
      path.find('\0') != std::string_view::npos || path.find(':') != std::string_view::npos) {
    return false;
  }
  for (std::string_view part : Split(path)) {
    if (part.empty() || part == "." || part == "..") return false;
  }
  return true;
}

// Turns a template path into a file name under the root directory. With root "ui", "menus/main"
// becomes "ui/menus/main.json". A refused path is logged and gives nullopt.
std::optional<std::string> TemplateRegistry::ResolvePath(std::string_view path) const {
  if (!IsSafePath(path)) {
    Log::Error("template path \"" + std::string(path) + "\" refused: it must be relative, without \"..\"");
    return std::nullopt;
  }
  std::string file = root_.empty() ? std::string(path) : root_ + "/" + std::string(path);
  // Only the last part decides about the extension: "v1.2/main" still gets ".json", while
  // "menus/main.txt" is kept as it is.
  std::string_view last = Split(path).back();
  if (last.find('.') == std::string_view::npos) file += ".json";
  return file;
}

GameObject* TemplateRegistry::Load(Engine& engine, std::string_view path, GameObject* parent) {
  TemplateDef def;
  def.parent = parent;
  return Load(engine, path, def);
}

// Returns nullptr when the path is refused, the file cannot be read or parsed, or the tree does
// not validate.
GameObject* TemplateRegistry::Load(Engine& engine, std::string_view path, const TemplateDef& def) {
  auto file = ResolvePath(path);
  if (!file) return nullptr;
  std::shared_ptr<const JsonValue> json;
  // The key is the resolved file name, so "main" and "main.json" share an entry. A cached file is
  // not read again, and later changes on disk go unnoticed while the entry stays. The local
  // shared_ptr keeps the JSON alive for the build even if the entry is removed meanwhile.
  if (auto it = cache_.find(*file); it != cache_.end()) {
    json = it->second;
  } else {
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
      Log::Error("template \"" + std::string(path) + "\": cannot read " + *file);
      return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto parsed = JsonValue::Parse(text.str(), &error);
    if (!parsed) {
      Log::Error("template \"" + std::string(path) + "\": " + error);
      return nullptr;
    }
    json = std::make_shared<const JsonValue>(std::move(*parsed));
    // Reached only after a successful parse, so a file that failed is tried again on the next
    // call.
    cache_[*file] = json;
  }
  return Instantiate(engine, *json, path, def);
}

// Parses the text on each call without using the cache. The parsed tree is a local that lasts
// until the build is done, as the nodes point into it; sourceName appears only in messages.
GameObject* TemplateRegistry::Instantiate(Engine& engine, std::string_view text, std::string_view sourceName,
                                          const TemplateDef& def) {
  std::string error;
  auto parsed = JsonValue::Parse(text, &error);
  if (!parsed) {
    Log::Error("template \"" + std::string(sourceName) + "\": " + error);
    return nullptr;
  }
  return Instantiate(engine, *parsed, sourceName, def);
}

// Both ways of loading end here. A fresh build each time means that one JSON tree can be
// instantiated repeatedly without the copies sharing queues or nodes.
GameObject* TemplateRegistry::Instantiate(Engine& engine, const JsonValue& json, std::string_view sourceName,
                                          const TemplateDef& def) {
  TemplateBuild build(*this, engine, sourceName, def);
  return build.Run(json);
}

// Shortcut that uses the registry owned by the engine's UISystem. Without that system it logs an
// error and returns nullptr.
GameObject* LoadTemplate(Engine& engine, std::string_view path, GameObject* parent) {
  UISystem* ui = engine.GetSystem<UISystem>();
  if (!ui) {
    Log::Error("template \"" + std::string(path) + "\": the engine has no UISystem");
    return nullptr;
  }
  return ui->templates().Load(engine, path, parent);
}

}  // namespace engine
