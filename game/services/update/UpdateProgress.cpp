/*
 * Runs the one download bar through static calls. Show spawns the bar when none exists and relies
 * on its Awake to set Ins before the spawn returns; later calls switch on and refill the same
 * object. Hide only deactivates it, so the next Show needs no spawn.
 */
#include "game/services/update/UpdateProgress.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/client/LocalizedUtil.h"
#include "game/ui/Modules.h"

namespace ZynPlugin::Update {

UpdateProgress* UpdateProgress::Ins = nullptr;

void UpdateProgress::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("txtProgress", txtProgress);
  bindings.Bind("trsFill", trsFill);
}

void UpdateProgress::Awake() { Ins = this; }

void UpdateProgress::OnDestroy() {
  // A bar destroyed after a newer one has woken must not clear the newer one's pointer.
  if (Ins == this) Ins = nullptr;
}

std::string UpdateProgress::Text(int currentPatch, int totalPatch, float progress) {
  // Rounds down, so 0.999 reads 99 rather than 100; the clamp turns 1.2 into 100.
  const int percent = static_cast<int>(std::floor(std::clamp(progress, 0.0f, 1.0f) * 100.0f));
  return Localization::LocalizedUtil::t("UpdateManager_Progress", currentPatch, totalPatch, percent);
}

void UpdateProgress::Show(int currentPatch, int totalPatch, float progress) {
  if (!Ins) {
    if (!GameUI::ModTip::Ins) return;
    GameUI::ModTip::Ins->Spawn("UI/Tip/UpdateProgress");
    if (!Ins) {
      engine::Log::Error("[UpdateManager] The download bar could not be made");
      return;
    }
  }
  Ins->gameObject().SetActive(true);
  Ins->gameObject().SetAsLastSibling();
  if (Ins->txtProgress) Ins->txtProgress->text = Text(currentPatch, totalPatch, progress);
  if (Ins->trsFill) Ins->trsFill->anchorMax.x = std::clamp(progress, 0.0f, 1.0f);
}

void UpdateProgress::Hide() {
  if (Ins) Ins->gameObject().SetActive(false);
}

}  // namespace ZynPlugin::Update
