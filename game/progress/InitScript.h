#pragma once
// The economy's entry points for the shops, boosts and level flow (static), and the scene component that
// prepares the settings and the audio volumes once per run.
//
// The static operations work on the current client's progress module; without one they log and do
// nothing. Each change asks for a save.

#include <memory>

#include "engine/core/Component.h"

class LevelEditorBase;

class InitScript : public engine::Component {
 public:
  static InitScript* Instance;
  // The hand-over slot for gem rewards: a feature writes the amount, then calls PurchaseSucceded.
  static int waitedPurchaseGems;
  // The life-shop threshold of the play button.
  static int CapOfLife;
  static int openLevel;
  static bool sound;
  static bool music;
  static bool boostPurchased;

  // Plays the coin sound and takes the gems without any check (callers compare with the price first).
  // Both saturate at the ends of the int range instead of wrapping.
  static void SpendGems(int count);
  static void AddGems(int count);
  // Refused (nothing changes) when the lives would go below 0.
  static void SpendLife(int count);
  static void AddLife(int count);
  // Adds a full set of lives on top of the current ones (they may exceed the maximum).
  static void RestoreLifes();
  // AddGems(waitedPurchaseGems), then clears the slot.
  static void PurchaseSucceded();

  // The settings object made by the first InitScript of the run (kept for the process); nullptr until then.
  static LevelEditorBase* OwnedSettings();

  float TotalTimeForRestLifeHours = 0;
  float TotalTimeForRestLifeMin = 15;
  float TotalTimeForRestLifeSec = 60;

 protected:
  // Becomes Instance; makes the settings object "LevelEditorBase" from the shipped data when none exists;
  // copies the refill times; on the first launch stores "Lauched" 1, "Music" 1.0 and "Sound" 1 in the
  // preferences; hands the stored volumes to the audio players; clears boostPurchased.
  void Awake() override;
  void OnDestroy() override;
};

// The level map's star store.
class MapProgressStore {
 public:
  // The level's StarCount; 0 for a level that does not exist or without a progress module.
  static int LoadLevelStarsCount(int level);
  // Overwrites StarCount (no maximum) and asks for a save.
  static void SaveLevelStarsCount(int level, int stars);
  // Sets StarCount and Score to 0 and asks for a save.
  static void ClearLevelProgress(int level);
};
