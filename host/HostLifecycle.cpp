/*
 * Turns window focus changes into pause messages and termination signals into an orderly end. The
 * signal handler only sets flags; HostLifecycle::Update, run in the frame loop, reads them, saves
 * the game and quits, since neither may be done inside a handler.
 */
#include "host/HostLifecycle.h"

#include <atomic>
#include <exception>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/client/Client.h"

namespace host {
namespace {

volatile std::sig_atomic_t gTerminate = 0;
volatile std::sig_atomic_t gSignal = 0;

extern "C" void OnTerminationSignal(int signal) {
  // Stored before the flag, so that Update finds the signal's number once it sees gTerminate set.
  gSignal = signal;
  gTerminate = 1;
}

}  // namespace

void InstallTerminationHandlers() {
  static std::atomic<bool> installed{false};
  // The first call installs the handlers; later ones return here.
  if (installed.exchange(true)) return;
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool TerminationRequested() { return gTerminate != 0; }

HostLifecycle* HostLifecycle::Ensure(engine::Engine& engine) {
  for (HostLifecycle* lifecycle : engine.FindObjectsOfType<HostLifecycle>()) {
    if (!lifecycle->gameObject().isDestroying()) return lifecycle;
  }
  engine::GameObject* object = engine.CreateObject("DesktopHostLifecycle");
  engine.DontDestroyOnLoad(object);
  return object->AddComponent<HostLifecycle>();
}

void HostLifecycle::OnApplicationFocus(bool focused) { focusChange_ = focused ? 1 : -1; }

void HostLifecycle::Update() {
  if (focusChange_ != 0) {
    // Only the last focus change since the previous Update counts: losing and regaining focus in
    // between sends just one message, with paused false.
    const bool paused = focusChange_ < 0;
    focusChange_ = 0;
    engine().SendApplicationPause(paused);
  }
  if (gTerminate == 0) return;
  // Cleared so that the following frames don't save and quit again; TerminationRequested is false
  // from here on.
  gTerminate = 0;
  engine::Log::Info(std::string("[DesktopHost]") + (gSignal == SIGINT ? "SIGINT" : "SIGTERM") +
                    " came: saving the game and ending");
  if (GameClient::Client* client = GameClient::Client::Ins) {
    // A failed save is logged and must not keep the program from ending.
    try {
      client->Save();
    } catch (const std::exception& e) {
      engine::Log::Exception(std::string("[DesktopHost]Saving before the end failed: ") + e.what());
    }
  }
  engine().Quit();
}

}  // namespace host
