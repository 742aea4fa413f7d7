/*
 * Connects a dot object to a mark's on/off state through a listener whose id is kept so that it
 * can be taken back.
 */
#include "game/client/CommonRedPoint.h"

namespace GameClient {

void CommonRedPoint::SetData(NotifyMark* mark) {
  if (!mark) {
    Show(false);
    return;
  }
  // The old listener has to go before mark_ changes, since RemoveListener reaches the mark through
  // mark_.
  RemoveListener();
  mark_ = mark;
  AddListener();
}

void CommonRedPoint::OnEnable() {
  if (mark_ && !hasAdd_) AddListener();
}

void CommonRedPoint::OnDisable() {
  RemoveListener();
  mark_.Reset();
}

void CommonRedPoint::OnDestroy() { RemoveListener(); }

void CommonRedPoint::AddListener() {
  NotifyMark* mark = mark_.get();
  if (!mark) return;
  // The mark may outlive this widget, so the callback checks a Ref instead of using a raw this.
  engine::Ref<CommonRedPoint> self(this);
  listenerId_ = mark->AddListener([self](bool on) {
    if (CommonRedPoint* widget = self.get()) widget->Show(on);
  });
  hasAdd_ = true;
}

void CommonRedPoint::RemoveListener() {
  if (hasAdd_) {
    if (NotifyMark* mark = mark_.get()) mark->RemoveListener(listenerId_);
  }
  hasAdd_ = false;
  listenerId_ = 0;
}

void CommonRedPoint::Show(bool on) {
  if (engine::GameObject* dot = goRedPoint.get()) dot->SetActive(on);
}

}  // namespace GameClient
