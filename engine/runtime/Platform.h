#pragma once
// The platform services of a running game as one engine system: its directories and the preferences
// store. Components reach it with engine().GetSystem<Platform>().

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/System.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Preferences.h"

namespace engine {

class Platform : public EngineSystem {
 public:
  explicit Platform(Paths paths);

  Paths& paths() { return paths_; }
  // The preferences store, kept in "<data dir>/preferences.txt"; opened on first use.
  Preferences& preferences();
  // The stable id of this installation.
  const std::string& deviceId();

 private:
  Paths paths_;
  std::unique_ptr<Preferences> preferences_;
  std::string deviceId_;
};

}  // namespace engine
