/*
 * Draws one calendar cell. SetOrigin puts the cell back to unsigned and plain, and SetToday and
 * SetTick change it from there, so SetOrigin comes first on each redraw. tickTween_ holds the
 * tick's current animation, which both SetOrigin and SetTick end before they touch the scale.
 */
#include "game/ui/daily/SignItem.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/tween/Tweens.h"
#include "game/client/LocalizedUtil.h"

namespace GameUI {

namespace {

void Show(const engine::Ref<engine::GameObject>& object, bool on) {
  if (object) object->SetActive(on);
}

}  // namespace

void SignItem::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("goSigned", goSigned);
  bindings.Bind("goUnsigned", goUnsigned);
  bindings.Bind("goNormalBg", goNormalBg);
  bindings.Bind("goTodayBg", goTodayBg);
  bindings.Bind("imgTick", imgTick);
  bindings.Bind("txtAmount", txtAmount);
  bindings.Bind("txtDay", txtDay);
}

void SignItem::SetOrigin() {
  // An animation left running would go on changing the scale set below.
  tickTween_.Kill();
  Show(goSigned, false);
  Show(goUnsigned, true);
  Show(goTodayBg, false);
  Show(goNormalBg, true);
  if (imgTick) imgTick->gameObject().transform().SetLocalScale(1.0f);
}

void SignItem::SetAmount(int amount) {
  if (txtAmount) txtAmount->text = "+" + std::to_string(amount);
}

void SignItem::SetDay(int day) {
  if (txtDay) txtDay->text = ZynPlugin::Localization::LocalizedUtil::t("UI_DAILYSIGNDIALOG_DAY", day);
}

void SignItem::SetToday(bool isToday) {
  Show(goTodayBg, isToday);
  Show(goNormalBg, !isToday);
}

void SignItem::SetTick() {
  Show(goSigned, true);
  Show(goUnsigned, false);
  // The cell already shows as signed; only the animation needs the tick picture.
  if (!imgTick) return;
  engine::GameObject& tick = imgTick->gameObject();
  // Ended before the scale is reset, so two animations never pull at the same tick.
  tickTween_.Kill();
  tick.transform().SetLocalScale(kTickFromScale);
  tickTween_ = engine::tween::Scale(tick, 1.0f, kTickSeconds).SetUpdate(true);
}

}  // namespace GameUI
