#pragma once
// A level's target: how many things must be done (total_target_count) and how many are (target_count).
// Only RescuePets levels carry a target object; Top and Round levels have none.

#include <memory>
#include <optional>

#include "game/board/LevelEnums.h"

class ITargetCheck {
 public:
  virtual ~ITargetCheck() = default;
  virtual bool CheckTargetComplete() const = 0;
};

class Target : public ITargetCheck {
 public:
  virtual void AddTargetCount(int inc) { target_count += inc; }
  // target_count >= total_target_count.
  bool CheckTargetComplete() const override;
  // A copy of the same class and counts; lets the level store be copied.
  virtual std::unique_ptr<Target> Clone() const = 0;

  int target_count = 0;
  int total_target_count = 0;
};

// The rescue-pets target: one count per freed pet.
class CubTarget : public Target {
 public:
  bool CheckTargetComplete() const override;
  std::unique_ptr<Target> Clone() const override;
};

class TargetManager {
 public:
  // RescuePets makes a CubTarget. Top and Round log "Please add some cubs to the level!" and make none.
  explicit TargetManager(TargetType type);
  TargetManager(const TargetManager& other);
  TargetManager& operator=(const TargetManager& other);
  TargetManager(TargetManager&&) noexcept = default;
  TargetManager& operator=(TargetManager&&) noexcept = default;

  TargetType GetTarget() const { return targetType; }
  // The counts of the target; 0 when there is none.
  int GetTargetCount() const;
  int GetTotalTargetCount() const;
  // Change the target's counts; do nothing when there is none.
  void AddTargetCount(int inc);
  void SetTotalTargetCount(int n);
  // The target's own test; false when there is none (such a level cannot be won by its target).
  bool CheckTargetComplete() const;

  std::unique_ptr<Target> target;  // empty for Top and Round
  TargetType targetType;
};
