/*
 * Counts progress toward a level's goal and says when it is met. TargetManager forwards to the
 * Target it owns, and each forwarding call first checks that one exists, since only RescuePets
 * creates it.
 */
#include "game/board/Target.h"

#include "engine/core/Log.h"

// A target still at 0 of 0 counts as complete, so the total has to be set before the test means
// anything.
bool Target::CheckTargetComplete() const { return target_count >= total_target_count; }

bool CubTarget::CheckTargetComplete() const { return Target::CheckTargetComplete(); }

std::unique_ptr<Target> CubTarget::Clone() const { return std::make_unique<CubTarget>(*this); }

TargetManager::TargetManager(TargetType type) : targetType(type) {
  if (type == TargetType::RescuePets) {
    target = std::make_unique<CubTarget>();
  } else {
    engine::Log::Error("Please add some cubs to the level!");
  }
}

TargetManager::TargetManager(const TargetManager& other)
    : target(other.target ? other.target->Clone() : nullptr), targetType(other.targetType) {}

TargetManager& TargetManager::operator=(const TargetManager& other) {
  if (this != &other) {
    // Clone keeps the concrete class, and the copy's counts then change independently of the
    // source's.
    target = other.target ? other.target->Clone() : nullptr;
    targetType = other.targetType;
  }
  return *this;
}

int TargetManager::GetTargetCount() const { return target ? target->target_count : 0; }

int TargetManager::GetTotalTargetCount() const { return target ? target->total_target_count : 0; }

void TargetManager::AddTargetCount(int inc) {
  if (target) target->AddTargetCount(inc);
}

void TargetManager::SetTotalTargetCount(int n) {
  if (target) target->total_target_count = n;
}

bool TargetManager::CheckTargetComplete() const { return target && target->CheckTargetComplete(); }
