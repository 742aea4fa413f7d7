#pragma once
// What a screen learns about its life in a pool and on a screen stack.
//
// Life of a screen instance: spawned (OnUISpawned) -> shown (OnUIShow, then OnUIShowArgs) -> any number
// of pause/resume pairs (OnUIPause(true)/OnUIResume(true) when covered and uncovered, OnUIPause(false)/
// OnUIResume(false) when overlaid and revealed) -> closed (OnUIClose) -> despawned (OnUIDespawn) -> pooled
// inactive or destroyed. Every callback is delivered synchronously inside the stack operation causing it.

#include <any>
#include <cstddef>
#include <string>
#include <tuple>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/canvas/Template.h"
#include "engine/core/Log.h"

namespace ZynUI {

// The arguments a screen is opened with (a level number, a callback, a URL...).
using UIArgs = std::vector<std::any>;

class IUIPoolBehaviour {
 public:
  virtual ~IUIPoolBehaviour() = default;
  virtual void OnUISpawned() = 0;
  virtual void OnUIDespawn() = 0;
};

class IUIStackBehaviour {
 public:
  virtual ~IUIStackBehaviour() = default;
  virtual void OnUIShow(const UIArgs& args) = 0;
  virtual void OnUIClose() = 0;
  // cover: true when a new page covers this one (its instances go inactive), false for an overlay.
  virtual void OnUIPause(bool cover) = 0;
  // fromCover: true when the page above was removed, false when the group above closed.
  virtual void OnUIResume(bool fromCover) = 0;
};

// A screen that takes typed arguments: after OnUIShow the stack calls its OnUIShowArgs with the
// elements of the arguments as parameters. Derive from UIShowArgs<YourScreen, int> and declare
// `void OnUIShowArgs(int levelIndex)`. A call whose arguments do not fit (count or types) is logged as
// an error and OnUIShowArgs is not called.
class IUIShowArgs {
 public:
  virtual ~IUIShowArgs() = default;
  virtual void InvokeShowArgs(const UIArgs& args) = 0;
};

template <class Derived, class... Params>
class UIShowArgs : public IUIShowArgs {
 public:
  void InvokeShowArgs(const UIArgs& args) final {
    if (args.size() != sizeof...(Params)) {
      engine::Log::Error("OnUIShowArgs of " + std::string(typeid(Derived).name()) + " takes " +
                         std::to_string(sizeof...(Params)) + " arguments, given " + std::to_string(args.size()));
      return;
    }
    Invoke(args, std::index_sequence_for<Params...>{});
  }

 private:
  template <std::size_t... I>
  void Invoke(const UIArgs& args, std::index_sequence<I...>) {
    std::tuple<const Params*...> values{std::any_cast<Params>(&args[I])...};
    bool fits = (... && (std::get<I>(values) != nullptr));
    if (!fits) {
      engine::Log::Error("OnUIShowArgs of " + std::string(typeid(Derived).name()) + ": an argument has the wrong type");
      return;
    }
    static_cast<Derived*>(this)->OnUIShowArgs(*std::get<I>(values)...);
  }
};

namespace detail {
// Lets the stack keep a single-instance screen's Ins around OnUIShow/OnUIClose without relying on
// overrides calling their base.
class SingleInstanceHook {
 public:
  virtual ~SingleInstanceHook() = default;
  virtual void SingleInstanceShown(bool shown) = 0;
};
}  // namespace detail

// Base of every screen. A template names it (or a subclass) as its "behaviour"; the six callbacks do
// nothing here.
class UIBehaviour : public engine::TemplateBehaviour, public IUIPoolBehaviour, public IUIStackBehaviour {
 public:
  void OnUISpawned() override {}
  void OnUIDespawn() override {}
  void OnUIShow(const UIArgs& /*args*/) override {}
  void OnUIClose() override {}
  void OnUIPause(bool /*cover*/) override {}
  void OnUIResume(bool /*fromCover*/) override {}
};

// A screen with at most one visible instance: Ins is the instance from its OnUIShow until its
// OnUIClose (cleared then only when it still points to this instance), and when the instance is freed.
template <class T>
class SingleUiBehaviour : public UIBehaviour, public detail::SingleInstanceHook {
 public:
  static T* Ins;

 protected:
  void OnDestroy() override {
    if (Ins == static_cast<T*>(this)) Ins = nullptr;
  }

 private:
  void SingleInstanceShown(bool shown) final {
    if (shown) {
      Ins = static_cast<T*>(this);
    } else if (Ins == static_cast<T*>(this)) {
      Ins = nullptr;
    }
  }
};

template <class T>
T* SingleUiBehaviour<T>::Ins = nullptr;

}  // namespace ZynUI
