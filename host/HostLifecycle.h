#pragma once
// How the desktop's life reaches the game, as a phone's host reports an app's: the window losing focus
// or being minimised pauses the game (the client saves), getting focus back or being restored resumes
// it; SIGTERM (and Ctrl+C's SIGINT) saves and ends the program cleanly, through the frame loop's end and
// the quit hooks. Minimising sends both a focus loss and a minimise; the client hears one pause.

#include <csignal>

#include "engine/core/Component.h"

namespace engine {
class Engine;
}

namespace host {

// Installs the SIGTERM and SIGINT handlers (once per process). They only note the request; the
// lifecycle component acts on it at its next frame.
void InstallTerminationHandlers();
// A termination signal came and nobody acted on it yet (tests raise one and look).
bool TerminationRequested();

class HostLifecycle : public engine::Component {
 public:
  // The watcher of this engine (a surviving object "DesktopHostLifecycle"), made on first use.
  static HostLifecycle* Ensure(engine::Engine& engine);

 protected:
  // Focus changes are passed on as pause and resume at the next frame, outside the window's event
  // handling.
  void OnApplicationFocus(bool focused) override;
  // On a termination request: the save (when the client has started) and the end of the frame loop.
  void Update() override;

 private:
  int focusChange_ = 0;  // -1 lost, +1 gained, 0 nothing pending
};

}  // namespace host
