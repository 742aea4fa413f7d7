#pragma once
// The red-dot widget: shows its dot object exactly while its bound NotifyMark is on.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/client/NotifyMark.h"

namespace GameClient {

class CommonRedPoint : public engine::Component {
 public:
  // The dot object that is shown and hidden.
  engine::Ref<engine::GameObject> goRedPoint;

  // Binds a mark (releasing the previous one) and shows or hides the dot at once. A null mark hides the
  // dot and changes nothing else.
  void SetData(NotifyMark* mark);

  NotifyMark* mark() const { return mark_.get(); }
  bool hasAdd() const { return hasAdd_; }

 protected:
  // Becoming active with a bound mark and no listener registers one; becoming inactive unregisters it
  // and forgets the mark.
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void AddListener();
  void RemoveListener();
  void Show(bool on);

  engine::Ref<NotifyMark> mark_;
  bool hasAdd_ = false;
  int listenerId_ = 0;
};

}  // namespace GameClient
