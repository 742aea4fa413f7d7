#pragma once
// A component that writes every hook it receives into a shared journal.

#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace engine::testing {

using Journal = std::vector<std::string>;

class Recorder : public Component {
 public:
  Recorder(Journal& journal, std::string label) : journal_(journal), label_(std::move(label)) {}

  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

  void Note(const std::string& what) { journal_.push_back(label_ + "." + what); }

 private:
  Journal& journal_;
  std::string label_;
};

// Every entry of the journal with the label prefix removed, for one component.
inline Journal Only(const Journal& journal, const std::string& label) {
  Journal out;
  for (const auto& e : journal) {
    if (e.rfind(label + ".", 0) == 0) out.push_back(e.substr(label.size() + 1));
  }
  return out;
}

}  // namespace engine::testing
