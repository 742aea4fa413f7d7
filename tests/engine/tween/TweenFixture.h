#pragma once
// An engine with the Tweens system and one object, stepped in frames of a fixed length.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/tween/Tweens.h"

namespace engine::testing {

struct TweenFixture : ::testing::Test {
  Engine engine;
  Tweens& tweens = engine.AddSystem<Tweens>();
  GameObject* obj = engine.CreateObject("obj");
  std::vector<std::string> journal;

  void Steps(int frames, float dt = 0.1f) {
    for (int i = 0; i < frames; ++i) engine.Step(dt);
  }
  float X() const { return obj->transform().position().x; }
  float Y() const { return obj->transform().position().y; }
  float ScaleX() const { return obj->transform().localScale().x; }
  auto Note(std::string label) {
    return [this, label = std::move(label)] { journal.push_back(label); };
  }
  // The label with the scaled time (to 1/100 s) at which it was written.
  auto NoteAt(std::string label) {
    return [this, label = std::move(label)] {
      journal.push_back(label + "@" + std::to_string(static_cast<int>(engine.time().time * 100 + 0.5)));
    };
  }
};

}  // namespace engine::testing
