#pragma once
// Hands the back key (Escape) to the native host when no dialog is open: released while the top page
// of the main screen stack (ModMenu) holds at most one screen group and the shared screens' stack
// (UI::ModMenu) shows nothing, it calls NativeModule::Quit (the host decides what quitting means).
//
// It listens on the interface's back-key stack at the lowest rank (registered when the client starts,
// before any screen), for both edges: a screen that takes the press or the release (a dialog's back
// button closing the dialog) keeps it from here, so closing a dialog with the back key never also
// quits. Only a press that reached it arms the release.
//
// Added to the client's object by NativeModule::Init; one per client.

#include <cstdint>

#include "engine/core/Component.h"

namespace GameClient {

class NativeBackPress : public engine::Component {
 public:
  // No dialog is open over the screen (the rule above), now.
  static bool NoDialogOpen();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  // A press that another listener took disarms the release that follows it.
  void Update() override;

 private:
  bool OnPress();
  bool OnRelease();

  int pressListener_ = 0;
  int releaseListener_ = 0;
  bool armed_ = false;
  std::uint64_t pressFrame_ = 0;
};

}  // namespace GameClient
