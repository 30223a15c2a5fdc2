/*
 * Turns a heading towards a goal direction at a limited rate, and allows running only once the
 * goal lies within 45 degrees of the heading.
 */
#include "core/maths/GroundPlaneGeometry.h"
#include "ai/population/onfoot/OnFootSteering.h"

#include <cmath>

namespace
{
constexpr float kProportionalLimit = 0.28f;
constexpr float kFixedTurnRate = 0.07f;
constexpr float kProportionalShare = 0.25f;
constexpr float kQuarterPi = 0.7853982f;
} // namespace

void TurnTowards(const Vector4& directionToGoal, float heading, float& turnRate, int32_t& moveKind)
{
    const float difference = HeadingDifference(heading, std::atan2(directionToGoal.x, directionToGoal.z));
    // The two rules meet at the limit, 0.25 × 0.28 = 0.07, so the rate does not jump; a difference
    // of 0.2 gives 0.05.
    if (std::fabs(difference) > kProportionalLimit)
        turnRate = difference < 0.0f ? -kFixedTurnRate : kFixedTurnRate;
    else
        turnRate = kProportionalShare * difference;
    moveKind = std::fabs(difference) <= kQuarterPi ? EFootMoveKind_Run : EFootMoveKind_Stand;
}
