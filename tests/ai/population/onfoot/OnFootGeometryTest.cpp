#include "ai/population/onfoot/FootControlStep.h"
#include "core/maths/GroundPlaneGeometry.h"
#include "ai/population/onfoot/OnFootSteering.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float kTolerance = 1e-5f;

TEST(OnFootGeometry, WrapAndHeadingDifferenceStayInTheirRanges)
{
    struct Case
    {
        float x;
        float wrapped;
    };
    const Case wraps[] = {{0.0f, 0.0f}, {-1.0f, 6.2831855f - 1.0f}, {7.0f, 7.0f - 6.2831855f}, {3.0f, 3.0f}};
    for (const Case& c : wraps)
        EXPECT_NEAR(WrapAngleTwoPi(c.x), c.wrapped, 1e-5f) << c.x;

    // From just below 2π to just above 0 is a small turn to the left, not nearly a whole one.
    EXPECT_NEAR(HeadingDifference(6.2f, 0.1f), 0.1f + 6.2831855f - 6.2f, 1e-5f);
    EXPECT_NEAR(HeadingDifference(0.1f, 6.2f), -(0.1f + 6.2831855f - 6.2f), 1e-5f);
    EXPECT_NEAR(HeadingDifference(-3.0f, 3.0f), 6.0f - 6.2831855f, 1e-5f);
    EXPECT_NEAR(HeadingDifference(1.0f, 2.5f), 1.5f, 1e-6f);
}

TEST(OnFootGeometry, SegmentMeetsCircleInOrderWithinTheSegment)
{
    float roots[2] = {-1.0f, -1.0f};
    // Along x from −2 through a unit circle: in at 1/4, out at 3/4 of the way.
    EXPECT_EQ(IntersectSegmentCircle2D({-2.0f, 5.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f, 0.0f}, 1.0f, roots), 2u);
    EXPECT_NEAR(roots[0], 0.25f, kTolerance);
    EXPECT_NEAR(roots[1], 0.75f, kTolerance);
    // Starting inside: only the way out lies on the segment.
    EXPECT_EQ(IntersectSegmentCircle2D({0.0f, 0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f, 0.0f}, 1.0f, roots), 1u);
    EXPECT_NEAR(roots[0], 0.5f, kTolerance);
    // Touching at z = 1: one answer.
    EXPECT_EQ(IntersectSegmentCircle2D({-1.0f, 0.0f, 1.0f, 0.0f}, {2.0f, 0.0f, 0.0f, 0.0f}, 1.0f, roots), 1u);
    EXPECT_NEAR(roots[0], 0.5f, kTolerance);
    // Missing, too short, no length.
    EXPECT_EQ(IntersectSegmentCircle2D({-2.0f, 0.0f, 2.0f, 0.0f}, {4.0f, 0.0f, 0.0f, 0.0f}, 1.0f, roots), 0u);
    EXPECT_EQ(IntersectSegmentCircle2D({-3.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, 1.0f, roots), 0u);
    EXPECT_EQ(IntersectSegmentCircle2D({-3.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 4.0f, 0.0f, 0.0f}, 1.0f, roots), 0u);
}

TEST(OnFootGeometry, LinePairCrossesByCramerAndParallelLinesGiveZero)
{
    float s = -1.0f;
    float t = -1.0f;
    // The x axis from the origin and the line up z from (3, 0, −2): they meet at (3, 0, 0).
    EXPECT_TRUE(IntersectLinePair2D({3.0f, 0.0f, -2.0f, 0.0f}, {2.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, s, t));
    EXPECT_NEAR(s, 1.5f, kTolerance);
    EXPECT_NEAR(t, 2.0f, kTolerance);
    EXPECT_FALSE(IntersectLinePair2D({0.0f, 0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 1.0f, 0.0f}, {2.0f, 0.0f, 2.0f, 0.0f}, s, t));
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(t, 0.0f);
}

TEST(OnFootGeometry, DirectionAndLengthGuardsTinyVectors)
{
    const DirectionAndLength flat = MakeDirectionAndLength2D({3.0f, 7.0f, 4.0f, 0.0f});
    EXPECT_FLOAT_EQ(flat.m_lengthSquared, 25.0f);
    EXPECT_FLOAT_EQ(flat.m_length, 5.0f);
    EXPECT_FLOAT_EQ(flat.m_inverseLength, 0.2f);
    EXPECT_FLOAT_EQ(flat.m_direction.x, 0.6f);
    EXPECT_FLOAT_EQ(flat.m_direction.y, 0.0f);
    EXPECT_FLOAT_EQ(flat.m_direction.z, 0.8f);
    const DirectionAndLength full = MakeDirectionAndLength({0.0f, 2.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(full.m_direction.y, 1.0f);
    const DirectionAndLength tiny = MakeDirectionAndLength({0.002f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(tiny.m_length, 0.0f);
    EXPECT_EQ(tiny.m_inverseLength, 0.0f);
    EXPECT_EQ(tiny.m_direction.x, 0.0f);
}

TEST(OnFootGeometry, ExtrapolationCountsTicksBothWays)
{
    const Vector4 moved = ExtrapolateByTicks({1.0f, 2.0f, 3.0f, 1.0f}, {0.5f, 0.0f, -1.0f, 0.0f}, 14, 10);
    EXPECT_FLOAT_EQ(moved.x, 3.0f);
    EXPECT_FLOAT_EQ(moved.y, 2.0f);
    EXPECT_FLOAT_EQ(moved.z, -1.0f);
    EXPECT_FLOAT_EQ(moved.w, 1.0f);
    EXPECT_FLOAT_EQ(ExtrapolateScalarByTicks(10.0f, 0.25f, 6, 10), 9.0f);
}

TEST(OnFootTurning, ProportionalUpToTheLimitThenFixed)
{
    struct Case
    {
        float goalHeading;
        float rate;
        int32_t kind;
    };
    // Heading 0 faces +z; a goal heading h lies along (sin h, 0, cos h).
    const Case cases[] = {
        {0.28f, 0.07f, EFootMoveKind_Run},   // exactly the limit: a quarter of it
        {0.1f, 0.025f, EFootMoveKind_Run},   {-0.2f, -0.05f, EFootMoveKind_Run},
        {0.5f, 0.07f, EFootMoveKind_Run},    {-0.5f, -0.07f, EFootMoveKind_Run},
        {0.78f, 0.07f, EFootMoveKind_Run},   // within π/4: moves while turning
        {0.80f, 0.07f, EFootMoveKind_Stand}, // beyond: turns on the spot first
        {-2.0f, -0.07f, EFootMoveKind_Stand},
    };
    for (const Case& c : cases)
    {
        float rate = 0.0f;
        int32_t kind = -1;
        TurnTowards(Vector4{std::sin(c.goalHeading), 0.0f, std::cos(c.goalHeading), 0.0f}, 0.0f, rate, kind);
        EXPECT_NEAR(rate, c.rate, 1e-6f) << c.goalHeading;
        EXPECT_EQ(kind, c.kind) << c.goalHeading;
    }
}

TEST(OnFootControl, StepIsCutAtTheCylinderPlusMargin)
{
    ObstacleCylinder cylinders[3];
    cylinders[0].SetPerson({-2.0f, 0.0f, 0.0f, 1.0f});          // behind the step
    cylinders[1].Set({2.0f, 0.0f, 0.0f, 1.0f}, 5.0f, 4.0f, 0.5f); // ahead but above the head
    cylinders[2].Set({2.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 1.8f, 0.5f); // ahead, in the way
    EXPECT_FLOAT_EQ(cylinders[1].m_bottom, 4.0f);
    EXPECT_FLOAT_EQ(cylinders[1].m_top, 5.0f);
    const Vector4 position{0.0f, 1.0f, 0.0f, 1.0f};
    Vector4 step{1.5f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(CutStepAtObstacles(position, position.y, step, cylinders, 3), 2);
    // The circle of 0.5 + 0.35 round x = 2 starts at 1.15.
    EXPECT_NEAR(step.x, 1.15f, 1e-5f);
    EXPECT_EQ(step.z, 0.0f);

    // Stopping short of the circle, or standing below the cylinder's reach, leaves the step alone.
    Vector4 shortStep{1.1f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(CutStepAtObstacles(position, position.y, shortStep, cylinders, 3), FootControlResult::kNoObstacle);
    EXPECT_FLOAT_EQ(shortStep.x, 1.1f);
    // Already inside the circle and walking toward the centre: no step, not through it.
    const Vector4 inside{1.5f, 1.0f, 0.0f, 1.0f};
    Vector4 intoStep{0.1f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(CutStepAtObstacles(inside, inside.y, intoStep, cylinders, 3), 2);
    EXPECT_EQ(intoStep.x, 0.0f);
    Vector4 lowStep{1.5f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(CutStepAtObstacles(position, position.y, lowStep, &cylinders[1], 1), FootControlResult::kNoObstacle);
}
} // namespace
