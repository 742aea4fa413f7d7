/*
 * Checks the easing curves against one table: exactly 0 and 1 at the ends, a known value half way,
 * and clamping outside that range. The same table drives the name round trip, so a curve added to
 * it is covered by both tests.
 */
#include <gtest/gtest.h>

#include "engine/tween/Ease.h"

namespace engine {
namespace {

// The midpoint tells the In and Out forms of a curve apart: InQuad gives 0.5 * 0.5 = 0.25 and
// OutQuad 1 - 0.25 = 0.75.
struct EaseCase {
  Ease ease;
  float half;  // value at t = 0.5
};

// Midpoints worked out by hand from each curve's formula.
constexpr EaseCase kCases[] = {
    {Ease::Linear, 0.5f},       {Ease::InQuad, 0.25f},         {Ease::OutQuad, 0.75f},
    {Ease::InOutQuad, 0.5f},    {Ease::InCubic, 0.125f},       {Ease::OutCubic, 0.875f},
    {Ease::InOutCubic, 0.5f},   {Ease::InQuart, 0.0625f},      {Ease::OutQuart, 0.9375f},
    {Ease::InOutQuart, 0.5f},   {Ease::InSine, 0.292893f},     {Ease::OutSine, 0.707107f},
    {Ease::InOutSine, 0.5f},    {Ease::InExpo, 0.03125f},      {Ease::OutExpo, 0.96875f},
    {Ease::InOutExpo, 0.5f},    {Ease::InCirc, 0.133975f},     {Ease::OutCirc, 0.866025f},
    {Ease::InOutCirc, 0.5f},    {Ease::InBack, -0.0876975f},   {Ease::OutBack, 1.0876975f},
    {Ease::InOutBack, 0.5f},    {Ease::InElastic, -0.015625f}, {Ease::OutElastic, 1.015625f},
    {Ease::InOutElastic, 0.5f}, {Ease::InBounce, 0.234375f},   {Ease::OutBounce, 0.765625f},
    {Ease::InOutBounce, 0.5f},
};

TEST(Ease, EveryCurveStartsAtZeroEndsAtOneAndHasItsMidpoint) {
  for (const EaseCase& c : kCases) {
    SCOPED_TRACE(EaseName(c.ease));
    // The ends are compared exactly, since a curve that stopped just short of 1 would leave a
    // tween beside its target.
    EXPECT_EQ(EaseValue(c.ease, 0), 0);
    EXPECT_EQ(EaseValue(c.ease, 1), 1);
    EXPECT_NEAR(EaseValue(c.ease, 0.5f), c.half, 1e-5);
    // Out of range progress is clamped.
    EXPECT_EQ(EaseValue(c.ease, -0.5f), 0);
    EXPECT_EQ(EaseValue(c.ease, 2), 1);
  }
}

TEST(Ease, NamesRoundTripAndUnknownNamesAreRefused) {
  for (const EaseCase& c : kCases) EXPECT_EQ(EaseFromName(EaseName(c.ease)), c.ease);
  // A name that is not known gives an empty optional, not a fallback curve.
  EXPECT_FALSE(EaseFromName("outback").has_value());
  EXPECT_FALSE(EaseFromName("").has_value());
}

}  // namespace
}  // namespace engine
