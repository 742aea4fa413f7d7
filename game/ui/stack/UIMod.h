#pragma once
// A screen module: a screen stack that opens screens by resource path ("UI/Menu/MainBoard").
//
// Templates are read through the localized loader (the active language's folder first, the patch of a
// hot update before the shipped file), parsed once per module and kept, so every open of a path shares
// one template and its pool.
//
// UIModBase is the module itself; UIMod<T> adds the process-wide T::Ins of one module class (the
// screens reach their module as UIMod<ModMenu>::Ins, or ModMenu::Ins).

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/stack/UIStack.h"

namespace ZynUI {

class UIModBase : public UIStack {
 public:
  // Stored for the screens' use; the stack does not read it.
  std::string Current;

  // The template at resource path `name` (localized: "en/UI/Menu/MainBoard.json" with English active).
  // A path without a template, or one whose text is not JSON, logs an error and gives nullptr.
  UITemplatePtr GetPrefab(std::string_view name);
  // An instance of the named template from the pool, not put on the stack (toasts).
  virtual engine::GameObject* Spawn(std::string_view name);
  // Cover / Overlay with the named templates, in order (missing ones logged and skipped).
  virtual UIGroupPtr Cover(const std::vector<std::string>& names, bool destroyBefore = false, const UIArgs& args = {});
  virtual UIGroupPtr Overlay(const std::vector<std::string>& names, const UIArgs& args = {});

  using UIPool::Spawn;
  using UIStack::Cover;
  using UIStack::Overlay;

  // Forgets the parsed templates (after a content update); pooled instances stay.
  void ClearPrefabs() { prefabs_.clear(); }

 private:
  std::vector<UITemplatePtr> Load(const std::vector<std::string>& names);

  std::map<std::string, UITemplatePtr, std::less<>> prefabs_;
};

template <class T>
class UIMod : public UIModBase {
 public:
  // The live module of this class: set when the component is created, cleared when it is destroyed.
  static T* Ins;

 protected:
  void Awake() override {
    UIModBase::Awake();
    Ins = static_cast<T*>(this);
  }
  void OnDestroy() override {
    if (Ins == static_cast<T*>(this)) Ins = nullptr;
  }
};

template <class T>
T* UIMod<T>::Ins = nullptr;

}  // namespace ZynUI
