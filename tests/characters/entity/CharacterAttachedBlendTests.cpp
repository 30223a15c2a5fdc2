// The timed re-orientation of an attached character: the current rotation moving from the first to
// the second rotation step by step, spherically or linearly, put on the matrix as its rotation or
// turning the vehicle's rows, ending when its time is up; and the smoothed matrix between steps.
#include "tests/characters/entity/CharacterWorldFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float kBlendStep = 1.0f / 30.0f;
constexpr float kBlendQuarterTurn = 1.5707964f;
constexpr float kBlendDegrees = 57.29578f;
constexpr float kBlendNearDegrees = 0.05f;

/// The heading of a matrix's forward row about the vertical, in degrees (0 facing +z, 90 facing +x).
float BlendHeadingDegrees(const Matrix44& m)
{
    return std::atan2(m.m_rows[2].x, m.m_rows[2].z) * kBlendDegrees;
}

float BlendHeadingDegrees(const Quaternion& q)
{
    return BlendHeadingDegrees(Matrix44::FromQuaternionAndPosition(q, Vector4{0.0f, 0.0f, 0.0f, 1.0f}));
}

Quaternion BlendAboutUp(float angle)
{
    return Quaternion::FromAxisAngle(Vector4{0.0f, 1.0f, 0.0f, 0.0f}, angle);
}
} // namespace

class CharacterBlendTest : public CharacterSeatedTest
{
protected:
    void SetUp() override
    {
        CharacterSeatedTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(SeatedInCar(m_car, m_rider));
        m_rider->GetAttachedMatrix(m_seat, 1.0f);
    }
    /// A quarter turn to the left from facing +z, over the given number of steps.
    void StartQuarterTurn(int32_t steps, bool spherical, bool rotationOnly)
    {
        CharacterBody& b = m_rider->GetBody();
        b.m_blendRotations[CharacterBody::EBlendRotation_From] = Quaternion::Identity();
        b.m_blendRotations[CharacterBody::EBlendRotation_To] = BlendAboutUp(kBlendQuarterTurn);
        b.m_blendRotations[CharacterBody::EBlendRotation_Current] = Quaternion::Identity();
        b.m_blendTimer = 0.0f;
        b.m_blendDuration = float(steps) * kBlendStep;
        b.m_blendSpherical = spherical;
        b.m_blendRotationOnly = rotationOnly;
    }
    Matrix44 World() const { return m_rider->GetBody().m_worldMatrix; }

    VehicleBody* m_car = nullptr;
    Character* m_rider = nullptr;
    Matrix44 m_seat;
};

TEST_F(CharacterBlendTest, TheRotationTurnsStepByStepAtTheSeatAndTheBlendEndsWithItsTime)
{
    StartQuarterTurn(4, true, true);
    const CharacterBody& b = m_rider->GetBody();
    for (int32_t k = 1; k <= 4; ++k)
    {
        m_rider->MoveAttached(kBlendStep);
        EXPECT_NEAR(BlendHeadingDegrees(World()), 22.5f * float(k), kBlendNearDegrees) << "step " << k;
        EXPECT_NEAR(BlendHeadingDegrees(b.m_blendRotations[CharacterBody::EBlendRotation_Previous]), 22.5f * float(k - 1),
                    kBlendNearDegrees)
            << "step " << k;
        EXPECT_LT(World().m_rows[3].Subtract(m_seat.m_rows[3]).Length3(), 1e-6f) << "step " << k;
        EXPECT_NEAR(World().m_rows[1].y, 1.0f, 1e-5f) << "step " << k;
    }
    EXPECT_EQ(b.m_blendTimer, 0.0f);
    EXPECT_EQ(b.m_blendDuration, -3.4028235e38f);
    m_rider->MoveAttached(kBlendStep);
    EXPECT_NEAR(BlendHeadingDegrees(World()), 0.0f, kBlendNearDegrees) << "the blend is over: the car's own facing";

    // Linearly the first quarter of the turn falls short of the even angle.
    StartQuarterTurn(4, false, true);
    m_rider->MoveAttached(kBlendStep);
    const float linear =
        2.0f * std::atan2(0.25f * std::sin(kBlendQuarterTurn / 2.0f), 0.75f + 0.25f * std::cos(kBlendQuarterTurn / 2.0f));
    EXPECT_NEAR(BlendHeadingDegrees(World()), linear * kBlendDegrees, kBlendNearDegrees);
    EXPECT_GT(22.5f - BlendHeadingDegrees(World()), 0.5f);
}

TEST_F(CharacterBlendTest, TheBlendSetsTheRotationOrTurnsTheVehiclesRows)
{
    // The car faces +x; the blend's quarter turn is the car's own facing.
    static_cast<SystemTestDynamics*>(m_car->GetDynamics())->m_orientation = BlendAboutUp(kBlendQuarterTurn);
    Matrix44 seat;
    m_rider->GetAttachedMatrix(seat, 1.0f);
    const struct
    {
        bool m_rotationOnly;
        float m_heading;
    } cases[] = {{true, 90.0f}, {false, 180.0f}};
    for (const auto& c : cases)
    {
        StartQuarterTurn(1, true, c.m_rotationOnly);
        m_rider->MoveAttached(kBlendStep);
        EXPECT_NEAR(std::fabs(BlendHeadingDegrees(World())), c.m_heading, kBlendNearDegrees) << "rotation only " << c.m_rotationOnly;
        EXPECT_LT(World().m_rows[3].Subtract(seat.m_rows[3]).Length3(), 1e-5f) << "rotation only " << c.m_rotationOnly;
    }
}

TEST_F(CharacterBlendTest, TheSmoothedMatrixTurnsBetweenThePreviousAndCurrentRotation)
{
    Matrix44 smoothed;
    m_rider->GetAttachedMatrixSmoothed(smoothed, 0.5f, 1.0f);
    EXPECT_NEAR(BlendHeadingDegrees(smoothed), 0.0f, kBlendNearDegrees) << "no blend";
    StartQuarterTurn(2, true, true);
    m_rider->MoveAttached(kBlendStep);
    const struct
    {
        float m_fraction;
        float m_heading;
    } cases[] = {{0.0f, 0.0f}, {0.5f, 22.5f}, {1.0f, 45.0f}};
    for (const auto& c : cases)
    {
        m_rider->GetAttachedMatrixSmoothed(smoothed, c.m_fraction, 1.0f);
        EXPECT_NEAR(BlendHeadingDegrees(smoothed), c.m_heading, kBlendNearDegrees) << "fraction " << c.m_fraction;
        EXPECT_LT(smoothed.m_rows[3].Subtract(m_seat.m_rows[3]).Length3(), 1e-6f) << "fraction " << c.m_fraction;
    }
}
