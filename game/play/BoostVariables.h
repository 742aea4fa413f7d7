#pragma once
// The process-wide boost flags read by the launcher and the aim line. They are not saved: a boost
// bought outside a level applies to the next one, and they last until ResetBoosts.

// What a boost button buys: the third launcher ball, the rainbow ball, the long aim line.
enum class BoostType : int { ExtraSwitchBallsBoost = 0, ColorBallBoost = 1, AimBoost = 2 };

class BoostVariables {
 public:
  // The aim line draws its long, lit second segment and the catapult shows its aim effect.
  static bool AimBoost;
  // The launcher also fills its third slot ("boxFirst").
  static bool ExtraSwitchBallsBoost;

  // Both flags off (level won, game over, leaving a failed or paused level).
  static void ResetBoosts();
};
