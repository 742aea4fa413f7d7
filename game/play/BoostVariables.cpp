/*
 * Storage for the two boost flags, off at program start.
 */
#include "game/play/BoostVariables.h"

bool BoostVariables::AimBoost = false;
bool BoostVariables::ExtraSwitchBallsBoost = false;

void BoostVariables::ResetBoosts() {
  AimBoost = false;
  ExtraSwitchBallsBoost = false;
}
