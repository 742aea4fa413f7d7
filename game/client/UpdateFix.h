#pragma once
// The per-frame driver of the client: once the client is initialised, every frame it runs the timer
// module's step and then the advertising module's step (each only when the module is there). It sits on
// the client's own scene object.

#include "engine/core/Component.h"

namespace GameClient {

class UpdateFix : public engine::Component {
 protected:
  void Update() override;
};

}  // namespace GameClient
