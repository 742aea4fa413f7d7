/*
 * Turns a complete back-key press and release into a quit request. OnPress arms the release if no
 * dialog is open, and OnRelease tests the same condition again before calling the host. Update
 * watches the raw key to cancel an arming left over from an earlier press.
 */
#include "game/services/native/NativeBackPress.h"

#include "engine/canvas/UISystem.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "game/client/Client.h"
#include "game/services/native/NativeModule.h"
#include "game/ui/Modules.h"

namespace GameClient {

bool NativeBackPress::NoDialogOpen() {
  if (UI::ModMenu* shared = UI::ModMenu::Ins; shared && !shared->Empty()) return false;
  GameUI::ModMenu* menu = GameUI::ModMenu::Ins;
  if (!menu || menu->Empty()) return true;
  // One group is the screen itself: a size of 1 counts as no dialog, a size of 2 as a dialog on
  // top.
  return menu->Pages.back().Groups.size() <= 1;
}

void NativeBackPress::OnEnable() {
  auto* ui = engine().GetSystem<engine::UISystem>();
  if (!ui) return;
  // The listeners capture a Ref and test it, so a call after the component is gone returns false
  // instead of touching it.
  engine::Ref<NativeBackPress> self = this;
  pressListener_ = ui->AddBackListener([self] { return self && self->OnPress(); }, this,
                                       engine::UISystem::BackKeyEdge::Down);
  releaseListener_ = ui->AddBackListener([self] { return self && self->OnRelease(); }, this,
                                         engine::UISystem::BackKeyEdge::Up);
}

void NativeBackPress::OnDisable() {
  if (auto* ui = engine().GetSystem<engine::UISystem>()) {
    ui->RemoveBackListener(pressListener_);
    ui->RemoveBackListener(releaseListener_);
  }
  pressListener_ = releaseListener_ = 0;
  armed_ = false;
}

bool NativeBackPress::OnPress() {
  pressFrame_ = engine().time().frameCount;
  armed_ = NoDialogOpen();
  return armed_;
}

void NativeBackPress::Update() {
  auto* input = engine().GetSystem<engine::Input>();
  // OnPress records its frame. A key-down seen in a different frame means that this press did not
  // get here, so its release must not quit.
  if (armed_ && input && input->GetKeyDown(engine::Key::Escape) && pressFrame_ != engine().time().frameCount) {
    armed_ = false;
  }
}

bool NativeBackPress::OnRelease() {
  // A dialog may have opened while the key was held, so the press-time result is not enough.
  const bool quit = armed_ && NoDialogOpen();
  armed_ = false;
  if (!quit) return false;
  if (Client* client = Client::Ins; client && client->Native) client->Native->Quit();
  return true;
}

}  // namespace GameClient
