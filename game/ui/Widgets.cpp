/*
 * Shows a short toast and turns back buttons and the back key into calls to Back on a screen
 * stack. Each toast goes through the one CommonTip instance, spawned on first use, whose Awake
 * publishes it in Ins; a routine hides it again. The two MenuBackBtn classes differ in the stack
 * they drive and in which edge of the key they listen to. An open WaitingDialog holds back clicks
 * on both, but the key only for those using BackKeyListener.
 */
#include "game/ui/Widgets.h"

#include "engine/canvas/Selectable.h"
#include "engine/canvas/UISystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/ui/Modules.h"

namespace GameUI {

CommonTip* CommonTip::Ins = nullptr;

void CommonTip::DeclareBindings(engine::TemplateBindings& bindings) { bindings.Bind("Content", Content); }

void CommonTip::Awake() { Ins = this; }

void CommonTip::OnDestroy() {
  // A newer toast may already have taken Ins, so only the current holder clears it.
  if (Ins == this) Ins = nullptr;
}

void CommonTip::Show(const std::string& text) {
  if (!Ins) {
    if (!ModTip::Ins) {
      engine::Log::Error("CommonTip: no toast module");
      return;
    }
    ModTip::Ins->Spawn("UI/Tip/CommonTip");
    // Spawn gives no result that is used here; success shows only in Awake having set Ins by now.
    if (!Ins) {
      engine::Log::Error("CommonTip: the toast could not be made");
      return;
    }
  }
  Ins->Display(text);
}

void CommonTip::Display(const std::string& text) {
  gameObject().SetActive(true);
  gameObject().SetAsLastSibling();
  if (Content) Content->text = text;
  // Without this the earlier countdown would cut the new text short: shown at 0 s and again at 0.6
  // s, the toast must hide at 1.6 s, not at 1 s.
  if (hide_) StopRoutine(hide_);
  hide_ = StartRoutine(HideLater());
}

engine::Routine CommonTip::HideLater() {
  co_await engine::RealSeconds(kShowSeconds);
  // Cleared before the object goes inactive, so the next Display does not try to stop a routine
  // that has already run out.
  hide_ = {};
  gameObject().SetActive(false);
}

void WaitingDialog::Show() {
  if (ModMenu::Ins) ModMenu::Ins->Overlay(std::vector<std::string>{"UI/Menu/WaitingDialog"});
}

void MenuBackBtn::Awake() {
  if (auto* button = GetComponent<engine::Button>()) {
    engine::Ref<MenuBackBtn> self = this;
    button->onClick.AddListener([self] {
      if (self) self->Click();
    });
  }
}

void MenuBackBtn::Click() {
  if (WaitingDialog::Ins) return;
  if (ModMenu::Ins) ModMenu::Ins->Back(destroy);
}

void MenuBackBtn::OnEnable() {
  // Registered on every activation, so the latest shown screen's button is the one asked first.
  if (!dontRespondToEscapeKey) backKey_.Listen(*this, [this] { Click(); });
}

void MenuBackBtn::OnDisable() { backKey_.Stop(*this); }

void BackKeyListener::Listen(engine::Component& owner, std::function<void()> onBack) {
  auto* ui = owner.engine().GetSystem<engine::UISystem>();
  // An id of 0 means not registered; a second Listen without a Stop between keeps the first
  // callback.
  if (!ui || id_ != 0) return;
  engine::Ref<engine::Component> alive = &owner;
  id_ = ui->AddBackListener(
      [alive, onBack = std::move(onBack)] {
        // The key counts as taken even when onBack is skipped, so a press during the waiting
        // overlay does not fall through to an earlier listener.
        if (alive && !WaitingDialog::Ins) onBack();
        return true;
      },
      &owner, engine::UISystem::BackKeyEdge::Up);
}

void BackKeyListener::Stop(engine::Component& owner) {
  if (id_ == 0) return;
  if (auto* ui = owner.engine().GetSystem<engine::UISystem>()) ui->RemoveBackListener(id_);
  id_ = 0;
}

}  // namespace GameUI

namespace UI {

void MenuBackBtn::Awake() {
  if (auto* button = GetComponent<engine::Button>()) {
    engine::Ref<MenuBackBtn> self = this;
    button->onClick.AddListener([self] {
      if (self) self->Click();
    });
  }
}

void MenuBackBtn::Click() {
  if (GameUI::WaitingDialog::Ins) return;
  if (ModMenu::Ins) ModMenu::Ins->Back(destroy);
}

void MenuBackBtn::OnEnable() {
  auto* ui = engine().GetSystem<engine::UISystem>();
  if (!ui) return;
  engine::Ref<MenuBackBtn> self = this;
  backListener_ = ui->AddBackListener(
      [self] {
        // Calls Back directly instead of Click, so the waiting overlay does not hold back the key
        // here.
        if (self && ModMenu::Ins) ModMenu::Ins->Back(self->destroy);
        return true;
      },
      this, engine::UISystem::BackKeyEdge::Down);
}

void MenuBackBtn::OnDisable() {
  if (backListener_ == 0) return;
  if (auto* ui = engine().GetSystem<engine::UISystem>()) ui->RemoveBackListener(backListener_);
  backListener_ = 0;
}

}  // namespace UI
