#pragma once
// An engine service with work in the frame's phases (input, physics, tweens, drawing...).
// Systems are owned by the Engine and run in the order they were added.

namespace engine {

class Component;
class Engine;
class GameObject;

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;

  // Start of the frame: gather input.
  virtual void BeginFrame(Engine& /*engine*/) {}
  // One fixed step, after every FixedUpdate: step the physics and send contact hooks.
  virtual void FixedStep(Engine& /*engine*/, float /*dt*/) {}
  // After Update and its routines: advance tweens and animations.
  virtual void Animate(Engine& /*engine*/) {}
  // Drawing phase, after LateUpdate.
  virtual void Draw(Engine& /*engine*/) {}
  // During the sweep, before a component is freed: drop everything that refers to it.
  virtual void ComponentRemoved(Component& /*component*/) {}
  // During the sweep, before an object is freed.
  virtual void ObjectRemoved(GameObject& /*object*/) {}
  // After every object of a scene has been built.
  virtual void SceneLoaded(Engine& /*engine*/) {}
};

}  // namespace engine
