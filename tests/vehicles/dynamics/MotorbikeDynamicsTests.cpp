/*
 * Checks a motorbike's balance states and forces at three levels: whole rides on the fixture's
 * physics world, single sub-steps, and direct calls of MotorbikeSteps on a hand-built frame. The
 * balance state links them: it decides which inputs pass, which scripted motion runs and whether
 * the rider can still be thrown. Rides first bring the bike into a state, then a change is made
 * and the next sub-step judged. Handling values are read or set by index, and they must be set
 * before the bike is made where its creation depends on them. The last test also turns snapshots
 * back into a bike.
 */
#include "tests/vehicles/dynamics/MotorbikeFixture.h"

#include "core/maths/CubicRoots.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace
{
bool MotorbikeMatrixFinite(const Matrix44& m)
{
    for (const Vector4& row : m.m_rows)
    {
        if (!std::isfinite(row.x) || !std::isfinite(row.y) || !std::isfinite(row.z) || !std::isfinite(row.w))
            return false;
    }
    return true;
}

// Ignores w, which carries no direction.
bool MotorbikeVectorFinite(const Vector4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

// --- Creation and controls --------------------------------------------------------------------------

TEST_F(MotorbikeFixture, CreatedAtRestItStandsOnItsStand)
{
    MotorbikeDynamics& bike = MakeBike();
    EXPECT_EQ(bike.GetBalanceState(), MotorbikeDynamics::EBalance_OnStand);
    EXPECT_TRUE(bike.IsStationary());
    EXPECT_FLOAT_EQ(bike.GetStandLean(), 0.05235988f);
    EXPECT_EQ(bike.GetDriveDirection(), MotorbikeDynamics::EDrive_Stopped);
    EXPECT_EQ(bike.GetLayout().m_size, 72);
    // 12 bytes for the header and two wheel compressions, then 36 for position and orientation; no
    // motion block at rest.
    EXPECT_EQ(bike.GetSnapshotSize(), 48);
}

TEST_F(MotorbikeFixture, CreatedFasterThanTwoMetresASecondItIsRidden)
{
    // 1.9 and 2.1 lie on both sides of the limit. It decides the balance state and the drive
    // direction together.
    MotorbikeDynamics& slow = MakeBike(Vector4{0.0f, 0.0f, 1.9f, 0.0f});
    EXPECT_EQ(slow.GetBalanceState(), MotorbikeDynamics::EBalance_OnStand);
    EXPECT_EQ(slow.GetDriveDirection(), MotorbikeDynamics::EDrive_Stopped);
    MotorbikeDynamics& moving = MakeBike(Vector4{0.0f, 0.0f, 2.1f, 0.0f});
    EXPECT_EQ(moving.GetBalanceState(), MotorbikeDynamics::EBalance_Riding);
    EXPECT_EQ(moving.GetDriveDirection(), MotorbikeDynamics::EDrive_Forward);
    EXPECT_FLOAT_EQ(moving.GetForwardSpeed(), 2.1f);
    // Motion adds a third block: 48 + 36 = 84.
    EXPECT_EQ(moving.GetSnapshotSize(), 84);
}

TEST_F(MotorbikeFixture, TheRearLockCancelsTheThrottle)
{
    MotorbikeDynamics& bike = MakeBike();
    bike.SetEngineRunning(true);
    VehicleControlRecord controls = BikeControls(1.0f);
    ASSERT_TRUE(bike.ApplyControls(controls));
    EXPECT_EQ(bike.GetThrottleAxis(), 1.0f);
    // The throttle stays at 1 in the record, so the 0 afterwards comes from the lock alone.
    controls.m_handbrake = 1;
    ASSERT_TRUE(bike.ApplyControls(controls));
    EXPECT_EQ(bike.GetThrottleAxis(), 0.0f);
    EXPECT_TRUE(bike.IsHandbrakeOn());
    // Held for a second, the locked bike does not move off.
    Ride(controls, 120);
    EXPECT_LT(std::fabs(bike.GetForwardSpeed()), 0.2f);
}

TEST_F(MotorbikeFixture, ARecordThatIsNotFiniteIsRefused)
{
    MotorbikeDynamics& bike = MakeBike();
    VehicleControlRecord controls = BikeControls(0.5f);
    ASSERT_TRUE(bike.ApplyControls(controls));
    controls.m_lean = std::nanf("");
    // A valid change in the same record: the throttle must stay at 0.5, which shows that a refused
    // record changes nothing, not just that the bad field is skipped.
    controls.m_drive = 1.0f;
    EXPECT_FALSE(bike.ApplyControls(controls));
    EXPECT_EQ(bike.GetThrottleAxis(), 0.5f);
}

namespace
{
struct MotorbikeClearingCase
{
    int32_t m_state;
    bool m_clears;
};

// The fixture is already a gtest test class, so only the parameter interface is added;
// TestWithParam would bring in a second test base.
class MotorbikeClearingTable : public MotorbikeFixture, public testing::WithParamInterface<MotorbikeClearingCase>
{
};

// One row for each balance state used here: thrown, lying, knocked down and swapping sides drop
// the rider's inputs, the others let them through.
const MotorbikeClearingCase kMotorbikeClearingCases[] = {
    {MotorbikeDynamics::EBalance_Riding, false},      {MotorbikeDynamics::EBalance_Thrown, true},
    {MotorbikeDynamics::EBalance_Lying, true},        {MotorbikeDynamics::EBalance_KnockedDown, true},
    {MotorbikeDynamics::EBalance_LeaningOver, false}, {MotorbikeDynamics::EBalance_Sliding, false},
    {MotorbikeDynamics::EBalance_SwappingSides, true}, {MotorbikeDynamics::EBalance_OnStand, false},
};
} // namespace

TEST_P(MotorbikeClearingTable, SomeBalanceStatesClearEveryInput)
{
    MotorbikeDynamics& bike = MakeBike();
    VehicleControlRecord controls = BikeControls(0.5f, -0.75f);
    controls.m_lean = 0.4f;
    controls.m_burnOut = 0.3f;
    // Applied once while still on the stand, so the inputs are set before the state changes. Zeros
    // after the second call therefore come from clearing, not from inputs that were missing.
    ASSERT_TRUE(bike.ApplyControls(controls));
    MotorbikeTestAccess::SetBalance(bike, GetParam().m_state);
    ASSERT_TRUE(bike.ApplyControls(controls));
    if (GetParam().m_clears)
    {
        EXPECT_EQ(bike.GetThrottleAxis(), 0.0f);
        EXPECT_EQ(bike.GetSteerInput(), 0.0f);
        EXPECT_EQ(bike.GetLeanInput(), 0.0f);
        EXPECT_EQ(bike.GetBurnoutValue(), 0.0f);
    }
    else
    {
        EXPECT_EQ(bike.GetThrottleAxis(), 0.5f);
        EXPECT_EQ(bike.GetSteerInput(), -0.75f);
        EXPECT_EQ(bike.GetLeanInput(), 0.4f);
    }
}

INSTANTIATE_TEST_SUITE_P(Motorbike, MotorbikeClearingTable, testing::ValuesIn(kMotorbikeClearingCases),
                         [](const testing::TestParamInfo<MotorbikeClearingCase>& caseInfo) {
                             // gtest allows only letters, digits and underscores in these names;
                             // the state number keeps them apart.
                             return "State" + std::to_string(caseInfo.param.m_state);
                         });

TEST_F(MotorbikeFixture, TheLeanInputHasADeadZone)
{
    EXPECT_EQ(MotorbikeDynamics::LeanDeadZone(0.09f), 0.0f);
    EXPECT_EQ(MotorbikeDynamics::LeanDeadZone(-0.09f), 0.0f);
    // The zone of 0.1 is subtracted and the rest stretched by 1 / 0.9, so full lean still gives 1
    // and the output starts from 0 without a jump. The sign is kept: -0.55 gives -0.5.
    EXPECT_FLOAT_EQ(MotorbikeDynamics::LeanDeadZone(1.0f), 0.9f * 1.1111112f);
    EXPECT_FLOAT_EQ(MotorbikeDynamics::LeanDeadZone(-0.55f), -0.45f * 1.1111112f);
}

// --- The gearbox's forward scale ------------------------------------------------------------------

TEST_F(MotorbikeFixture, TheForwardScaleIsTheOnlyRealRootOfTheDragCubic)
{
    // A copy, so these values don't reach the fixture's own handling.
    HandlingBlock handling = BikeHandling();
    handling.SetFloat(97, 0.85f);
    handling.SetFloat(96, 0.6f);
    handling.SetFloat(43, 120.0f);
    // The cubic is -0.0473 x value 97 x v³ + value 96 x v + 19.444445 x value 43. Its single real
    // root here is about 38.8, which makes the scale about 37.3.
    const CubicRoots roots = SolveCubic(-0.0473f * 0.85f, 0.0f, 0.6f, 19.444445f * 120.0f);
    ASSERT_EQ(roots.m_count, 1);
    const float v = roots.m_roots[0];
    // Puts the root back into the cubic. The terms are in the thousands, so float rounding needs
    // the wide tolerance.
    EXPECT_NEAR(-0.0473f * 0.85f * v * v * v + 0.6f * v + 19.444445f * 120.0f, 0.0f, 0.05f);
    EXPECT_FLOAT_EQ(MotorbikeDynamics::ForwardScale(handling), 0.96f * v);

    // A large linear term and a small constant give three real roots: the scale is 50.
    handling.SetFloat(96, 100.0f);
    handling.SetFloat(43, 0.01f);
    // The constant is 19.444445 x 0.01. The roots lie near 0 and near plus and minus 49.9, so
    // there is no single root to use.
    ASSERT_EQ(SolveCubic(-0.0473f * 0.85f, 0.0f, 100.0f, 0.19444445f).m_count, 3);
    EXPECT_EQ(MotorbikeDynamics::ForwardScale(handling), 50.0f);
    // No cubic at all (value 97 of 0): 50 too.
    handling.SetFloat(97, 0.0f);
    EXPECT_EQ(MotorbikeDynamics::ForwardScale(handling), 50.0f);
}

// --- Scripted states ------------------------------------------------------------------------------

TEST_F(MotorbikeFixture, ASlideWithANegativeDurationRunsItsDefaultAndEndsOnTheStand)
{
    MotorbikeDynamics& bike = MakeBike();
    // Lets the suspension settle first, so that the anchor below is measured on a bike at rest.
    Ride(BikeControls(0.0f), 120);
    // GroundPoint answers in the bike's own frame; the world position is needed to compare before
    // and after the bike has turned.
    const Vector4 rearBefore = MotorbikeSteps::GroundPoint(bike, MotorbikeDynamics::kRear, BikeBody().GetTransform());
    const Vector4 anchorBefore = BikeBody().GetTransform().TransformPoint(rearBefore);
    bike.StartSlide(true, -1.0f);
    EXPECT_EQ(bike.GetBalanceState(), MotorbikeDynamics::EBalance_Sliding);
    EXPECT_EQ(bike.GetScriptDuration(), 6.6666665f);
    const float forwardBefore = BikeBody().GetTransform().m_rows[2].Dot3(Vector4{0.0f, 0.0f, 1.0f, 0.0f});
    int32_t subSteps = 0;
    // The bound of 20 makes a slide that doesn't finish fail the next check instead of looping
    // forever.
    while (bike.GetBalanceState() == MotorbikeDynamics::EBalance_Sliding && subSteps < 20)
    {
        RunOneSubStep();
        ++subSteps;
    }
    EXPECT_EQ(bike.GetBalanceState(), MotorbikeDynamics::EBalance_OnStand);
    // Elapsed starts at 1 - phase and must reach the duration: 6 or 7 sub-steps.
    EXPECT_GE(subSteps, 6);
    EXPECT_LE(subSteps, 7);
    // The bike turned about its forward axis, toward the given side, and its rear wheel's ground
    // point stayed where it was across the ground.
    const Matrix44& after = BikeBody().GetTransform();
    EXPECT_NEAR(after.m_rows[2].Dot3(Vector4{0.0f, 0.0f, 1.0f, 0.0f}), forwardBefore, 0.02f);
    // The y of the right axis is 0 when the bike is upright; more than 0.15 on either side means
    // that it has clearly rolled over.
    EXPECT_GT(std::fabs(after.m_rows[0].y), 0.15f);
    const Vector4 anchorAfter = after.TransformPoint(MotorbikeSteps::GroundPoint(bike, MotorbikeDynamics::kRear, after));
    // Only x and z are compared, as the anchor is held across the ground and its height is free.
    EXPECT_NEAR(anchorAfter.x, anchorBefore.x, 0.05f);
    EXPECT_NEAR(anchorAfter.z, anchorBefore.z, 0.05f);
    // The script also takes over the steering, so both angles report the same fixed value.
    EXPECT_FLOAT_EQ(bike.GetScriptedHandlebarAngle(), -0.43633232f);
    EXPECT_FLOAT_EQ(bike.GetSteerAngle(), -0.43633232f);
}

TEST_F(MotorbikeFixture, TheScriptedStatesTakeTheirDefaultDurations)
{
    MotorbikeDynamics& bike = MakeBike();
    // All the calls below act on one bike, and each starts from the state and side the one before
    // has left.
    bike.StartSwapSides(true, -1.0f);
    EXPECT_EQ(bike.GetBalanceState(), MotorbikeDynamics::EBalance_OnStand) << "the same side: no swap";
    bike.StartSwapSides(false, -1.0f);
    EXPECT_EQ(bike.GetBalanceState(), MotorbikeDynamics::EBalance_SwappingSides);
    EXPECT_EQ(bike.GetScriptDuration(), 8.333333f);
    bike.StartLeanOver(0.0f, -1.0f);
    EXPECT_EQ(bike.GetScriptDuration(), 6.6666665f);
    // The swap has already changed the side to false when it started, so only a knock-down with
    // false is accepted.
    EXPECT_EQ(bike.StartKnockDown(true, -1.0f), 0) << "the rider's side differs";
    EXPECT_EQ(bike.StartKnockDown(false, -1.0f), 1);
    EXPECT_EQ(bike.GetBalanceState(), MotorbikeDynamics::EBalance_KnockedDown);
    EXPECT_EQ(bike.GetScriptDuration(), 17.5f);
    bike.StartSlide(false, 0.4f);
    // A given duration is multiplied by 25, 0.4 x 25 = 10, while the defaults are stored unscaled.
    // The result is counted in sub-steps.
    EXPECT_FLOAT_EQ(bike.GetScriptDuration(), 10.0f);
    bike.EjectRider();
    bike.StartSlide(false, 0.4f);
    // The call is ignored rather than replacing the thrown state.
    EXPECT_EQ(bike.GetBalanceState(), MotorbikeDynamics::EBalance_Thrown) << "no slide once thrown";
}

// --- Putting the stand down: the knock-down leans from the ground under the wheels ---------------------

namespace
{
/// The plane the knock-down table's ground callback answers: height = base + x × slopeX + z × slopeZ.
struct MotorbikeKnockDownPlane
{
    float m_slopeX = 0.0f;
    float m_slopeZ = 0.0f;
    float m_base = 0.0f;
};
// The ground callback receives just a point and a result, so the plane of the running case has to
// reach it through a static.
MotorbikeKnockDownPlane s_motorbikeKnockDownPlane;

void MotorbikeKnockDownGround(const Vector4& point, GroundSample& out)
{
    const MotorbikeKnockDownPlane& plane = s_motorbikeKnockDownPlane;
    out.m_height = plane.m_base + point.x * plane.m_slopeX + point.z * plane.m_slopeZ;
    // The normal of height = x × a + z × b is (-a, 1, -b), scaled to length 1. With a slope of
    // 0.176 its y is about 0.985.
    Vector4 normal{-plane.m_slopeX, 1.0f, -plane.m_slopeZ, 0.0f};
    out.m_normal = normal.Scale3(1.0f / normal.Length3());
    out.m_surface = 0;
}

struct MotorbikeKnockDownCase
{
    const char* m_name;
    MotorbikeKnockDownPlane m_plane;
    /// The bike's heading (about world up) and its lean about its forward axis when the stand goes down.
    float m_heading;
    float m_lean;
    /// The rider's side.
    bool m_side;
    /// The two probe rays find ground (the plane is 100 m down otherwise).
    bool m_ground;
};

// gtest finds this by its name and shows the case name in failures instead of the raw bytes of the
// struct.
void PrintTo(const MotorbikeKnockDownCase& knockDownCase, std::ostream* os)
{
    *os << knockDownCase.m_name;
}

class MotorbikeKnockDownTable : public MotorbikeFixture, public testing::WithParamInterface<MotorbikeKnockDownCase>
{
};

// The final lean in radians, 15 degrees.
constexpr float kMotorbikeKnockDownLean = 0.2617994f;
/// tan 10° and tan 8°.
constexpr float kMotorbikeKnockDownSteep = 0.17632698f;
constexpr float kMotorbikeKnockDownGentle = 0.14054083f;
// A quarter turn in radians. It brings the bike's forward axis from z to x, so the slope along x
// then runs along the bike and the slope along z across it.
constexpr float kMotorbikeKnockDownQuarter = 1.5707964f;

// A plane is given as slope x, slope z and base, and is followed by heading, lean, side and
// whether the rays find ground. The last row puts the plane 100 m down.
const MotorbikeKnockDownCase kMotorbikeKnockDownCases[] = {
    {"FlatGround", {}, 0.0f, 0.0f, true, true},
    {"FlatGroundOtherSide", {}, 0.0f, 0.0f, false, true},
    {"FlatGroundAlreadyLeaning", {}, 0.0f, 0.3f, true, true},
    {"FlatGroundLeaningTheOtherWay", {}, 0.0f, -0.2f, false, true},
    {"UphillAhead", {0.0f, kMotorbikeKnockDownSteep, 0.0f}, 0.0f, 0.0f, true, true},
    {"DownhillAhead", {0.0f, -kMotorbikeKnockDownSteep, 0.0f}, 0.0f, 0.0f, false, true},
    {"SlopeAcross", {kMotorbikeKnockDownGentle, 0.0f, 0.0f}, 0.0f, 0.0f, true, true},
    {"SlopeAcrossAndAlongTurnedEast", {kMotorbikeKnockDownSteep, kMotorbikeKnockDownGentle, 0.0f},
     kMotorbikeKnockDownQuarter, 0.1f, false, true},
    {"NoGroundBelowLeansFromWhereItIs", {0.0f, 0.0f, -100.0f}, 0.0f, 0.3f, true, false},
};
} // namespace

TEST_P(MotorbikeKnockDownTable, TheStandGoesDownOntoTheGroundUnderTheWheels)
{
    const MotorbikeKnockDownCase& c = GetParam();
    s_motorbikeKnockDownPlane = c.m_plane;
    // Must be in place before the bike is made, so that it is probed against this plane from the
    // start.
    m_physics.GetWorld()->SetGroundCallback(&MotorbikeKnockDownGround);
    const Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
    const Quaternion orientation = Quaternion::FromAxisAngle(up, c.m_heading)
                                       .Multiply(Quaternion::FromAxisAngle(Vector4{0.0f, 0.0f, 1.0f, 0.0f}, c.m_lean));
    // Held a little above the ground at its middle, so that both rays start above the slope.
    MotorbikeDynamics& bike = MakeBike({}, 2, BikeDefinition().GetRestHeight(true) + 0.3f, orientation);
    // StartKnockDown refuses a side that differs from the bike's own, so the side is set first.
    MotorbikeTestAccess::SetBalanceSide(bike, c.m_side);
    // A copy, because the body's transform changes with each sub-step.
    const Matrix44 before = BikeBody().GetTransform();

    ASSERT_EQ(bike.StartKnockDown(c.m_side, -1.0f), 1);
    EXPECT_EQ(bike.GetBalanceState(), MotorbikeDynamics::EBalance_KnockedDown);
    EXPECT_EQ(bike.GetScriptDuration(), 17.5f);
    int32_t subSteps = 0;
    // 25 leaves room above the duration of 17.5 sub-steps and still ends a knock-down that sticks.
    while (bike.GetBalanceState() == MotorbikeDynamics::EBalance_KnockedDown && subSteps < 25)
    {
        RunOneSubStep();
        ++subSteps;
    }
    ASSERT_EQ(bike.GetBalanceState(), MotorbikeDynamics::EBalance_OnStand);

    // The frame the lean is measured from: standing upright on the plane with the bike's heading,
    // or, with no ground, the bike's own frame when the stand went down.
    Vector4 normal = before.m_rows[1];
    Vector4 right = before.m_rows[0];
    if (c.m_ground)
    {
        const Vector4 slope{-c.m_plane.m_slopeX, 1.0f, -c.m_plane.m_slopeZ, 0.0f};
        normal = slope.Scale3(1.0f / slope.Length3());
        // Removes the part of the forward axis that points out of the plane. What is left is the
        // heading laid onto the slope, shorter than 1, so it has to be scaled back to length 1.
        Vector4 forward = before.m_rows[2].Subtract(normal.Scale3(before.m_rows[2].Dot3(normal)));
        forward = forward.Scale3(1.0f / forward.Length3());
        // Up cross forward gives right in this frame: y cross z is x.
        right = normal.Cross(forward);
    }
    const Matrix44& after = BikeBody().GetTransform();
    // The angle between the bike's up axis and the plane's normal, seen along the heading. Up
    // tilted toward the right gives a negative lean, which is what side true expects: -15 degrees.
    const float lean = std::atan2(-after.m_rows[1].Dot3(right), after.m_rows[1].Dot3(normal));
    EXPECT_NEAR(lean, c.m_side ? -kMotorbikeKnockDownLean : kMotorbikeKnockDownLean, 0.005f)
        << "up " << after.m_rows[1].x << ", " << after.m_rows[1].y << ", " << after.m_rows[1].z;
    // The bike's forward axis keeps its heading and lies along the plane (or where it was).
    EXPECT_NEAR(after.m_rows[2].Dot3(normal), c.m_ground ? 0.0f : before.m_rows[2].Dot3(normal), 0.005f);
    // The cross product of the horizontal parts is 0 for the same heading but also for the
    // opposite one; the dot product in the next check rules the opposite out.
    EXPECT_NEAR(after.m_rows[2].x * before.m_rows[2].z - after.m_rows[2].z * before.m_rows[2].x, 0.0f, 0.005f);
    EXPECT_GT(after.m_rows[2].x * before.m_rows[2].x + after.m_rows[2].z * before.m_rows[2].z, 0.9f);
}

INSTANTIATE_TEST_SUITE_P(Motorbike, MotorbikeKnockDownTable, testing::ValuesIn(kMotorbikeKnockDownCases),
                         [](const testing::TestParamInfo<MotorbikeKnockDownCase>& caseInfo) {
                             return std::string(caseInfo.param.m_name);
                         });

// --- Single rules of the riding and lying steps ------------------------------------------------------

namespace
{
/// A sub-step frame of a level bike facing +z, its rear wheel on level ground.
MotorbikeSteps::Frame LevelMotorbikeFrame(const HandlingBlock& handling, const Vector4& velocity)
{
    MotorbikeSteps::Frame frame;
    frame.m_handling = &handling;
    frame.m_velocity = velocity;
    frame.m_mass = handling.GetFloat(0);
    // A compression above 0 stands for a wheel that touches the ground.
    for (MotorbikeWheelFrame& wheel : frame.m_wheels)
        wheel.m_compression = 0.1f;
    // The wheels sit 0.7 in front of and behind the centre, 0.58 below it, so forces at them also
    // turn the bike.
    frame.m_wheels[MotorbikeDynamics::kFront].m_offset = Vector4{0.0f, -0.58f, 0.7f, 0.0f};
    frame.m_wheels[MotorbikeDynamics::kRear].m_offset = Vector4{0.0f, -0.58f, -0.7f, 0.0f};
    return frame;
}
} // namespace

TEST_F(MotorbikeFixture, NoBrakeForceActsWhileRollingBackwards)
{
    MotorbikeDynamics& bike = MakeBike();
    const HandlingBlock& handling = bike.GetHandlingInUse();
    MotorbikeTestAccess::SetThrottle(bike, -1.0f);
    MotorbikeTestAccess::SetCompressions(bike, 0.1f, 0.1f);
    // Sets speed and brake afresh and uses a new frame for each call, since the steps add to the
    // frame's impulse. Comparing a braked and a free run cancels the other forces at the wheel.
    const auto rearImpulse = [&](float forwardSpeed, uint8_t brake) {
        MotorbikeTestAccess::SetForwardSpeed(bike, forwardSpeed, std::fabs(forwardSpeed));
        MotorbikeTestAccess::SetBrake(bike, brake);
        MotorbikeSteps::Frame frame = LevelMotorbikeFrame(handling, Vector4{0.0f, 0.0f, forwardSpeed, 0.0f});
        MotorbikeSteps::GroundedWheel(bike, frame, MotorbikeDynamics::kRear);
        return frame.m_linear;
    };
    // Rolling backwards with the rear on the ground: the brake adds nothing.
    const Vector4 backBraked = rearImpulse(-1.0f, 1);
    const Vector4 backFree = rearImpulse(-1.0f, 0);
    // Equal to the last bit: rolling back, the brake must not enter the sum at all.
    EXPECT_EQ(backBraked.z, backFree.z);
    // Rolling forwards it brakes: h[73] against the heading.
    const Vector4 forwardBraked = rearImpulse(1.0f, 1);
    const Vector4 forwardFree = rearImpulse(1.0f, 0);
    EXPECT_FLOAT_EQ(forwardBraked.z - forwardFree.z, -handling.GetFloat(73));
}

namespace
{
struct MotorbikeHoldCase
{
    const char* m_name;
    float m_forwardSpeed;
    float m_throttle;
    // The y of the forward axis, the sine of the pitch; negative is nose down.
    float m_forwardY;
    /// Expected J: -40 v, the reverse push, the nose-down hold or the drag.
    int32_t m_kind;
};

class MotorbikeHoldTable : public MotorbikeFixture, public testing::WithParamInterface<MotorbikeHoldCase>
{
};

// Names for the expected formula, used only to pick the branch of the switch below; the drag is
// its default branch.
constexpr int32_t kMotorbikeHold = 0;
constexpr int32_t kMotorbikeReverse = 1;
constexpr int32_t kMotorbikeNoseDown = 2;
constexpr int32_t kMotorbikeDrag = 3;

// The first two rows lie on both sides of walking pace, 0.8333334, which itself still counts as
// held. At -2.7777779 the reverse push has fallen to 0.
const MotorbikeHoldCase kMotorbikeHoldCases[] = {
    {"HeldAtWalkingPaceWithoutThrottle", 0.8333334f, 0.0f, 0.0f, kMotorbikeHold},
    {"DraggedAboveWalkingPace", 0.84f, 0.0f, 0.0f, kMotorbikeDrag},
    {"HeldRollingBackWithThrottle", -0.5f, 0.3f, 0.0f, kMotorbikeHold},
    {"BacksUpTowardWalkingPace", -1.0f, -1.0f, 0.0f, kMotorbikeReverse},
    {"NoPushAtTheReverseSpeed", -2.7777779f, -1.0f, 0.0f, kMotorbikeReverse},
    {"HeldNoseDown", -1.0f, -1.0f, -0.3f, kMotorbikeNoseDown},
};
} // namespace

TEST_P(MotorbikeHoldTable, ReverseHoldAndDrag)
{
    const MotorbikeHoldCase& c = GetParam();
    MotorbikeDynamics& bike = MakeBike();
    const HandlingBlock& handling = bike.GetHandlingInUse();
    MotorbikeTestAccess::SetThrottle(bike, c.m_throttle);
    MotorbikeTestAccess::SetCompressions(bike, 0.1f, 0.1f);
    MotorbikeTestAccess::SetForwardSpeed(bike, c.m_forwardSpeed, std::fabs(c.m_forwardSpeed));
    // The small sideways part tells the cases apart: a hold also acts against it (-40 x 0.1 = -4),
    // the reverse push leaves it alone.
    const Vector4 velocity{0.1f, 0.0f, c.m_forwardSpeed, 0.0f};
    MotorbikeSteps::Frame frame = LevelMotorbikeFrame(handling, velocity);
    // Keeps the forward axis at length 1: with y = -0.3 its z is about 0.954.
    const float fz = std::sqrt(1.0f - c.m_forwardY * c.m_forwardY);
    frame.m_forward = Vector4{0.0f, c.m_forwardY, fz, 0.0f};
    MotorbikeSteps::ReverseHoldDrag(bike, frame);
    switch (c.m_kind)
    {
    case kMotorbikeHold:
        EXPECT_FLOAT_EQ(frame.m_linear.x, -40.0f * velocity.x);
        EXPECT_FLOAT_EQ(frame.m_linear.z, -40.0f * velocity.z);
        break;
    case kMotorbikeReverse:
        // The push shrinks as the bike nears the reverse speed: at -1 it is 1.778 times value 95,
        // directed backwards.
        EXPECT_FLOAT_EQ(frame.m_linear.z, -(c.m_forwardSpeed + 2.7777779f) * handling.GetFloat(95));
        EXPECT_EQ(frame.m_linear.x, 0.0f);
        break;
    case kMotorbikeNoseDown:
        EXPECT_FLOAT_EQ(frame.m_linear.x, -40.0f * velocity.x);
        EXPECT_FLOAT_EQ(frame.m_linear.y, 100.0f * c.m_forwardY);
        // The hold plus a force of 100 along the forward axis. For the table's row z is 40 + 95.4
        // = 135.4 and y is -30.
        EXPECT_FLOAT_EQ(frame.m_linear.z, -40.0f * velocity.z + 100.0f * fz);
        break;
    default:
        // A part that grows with the square of the speed and a constant part, value 96, both
        // against the motion.
        EXPECT_FLOAT_EQ(frame.m_linear.z,
                        -(0.0473f * handling.GetFloat(97) * c.m_forwardSpeed * c.m_forwardSpeed + handling.GetFloat(96)));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Motorbike, MotorbikeHoldTable, testing::ValuesIn(kMotorbikeHoldCases),
                         [](const testing::TestParamInfo<MotorbikeHoldCase>& caseInfo) {
                             return std::string(caseInfo.param.m_name);
                         });

namespace
{
struct MotorbikeAirCase
{
    const char* m_name;
    // Measured from the height where the bike last touched the ground, not from the ground below
    // it.
    float m_aboveGround;
    float m_upSpeed;
    /// The upward speed taken away (times handling value 0).
    float m_removed;
};

class MotorbikeAirTable : public MotorbikeFixture, public testing::WithParamInterface<MotorbikeAirCase>
{
};

// At 4.5 m the whole climb is taken away and a fall is left alone. At 3.5 m only the part above 9
// goes: 11 - 9 = 2, while 8 stays.
const MotorbikeAirCase kMotorbikeAirCases[] = {
    {"HighAboveTheGroundNoClimb", 4.5f, 3.0f, 3.0f},
    {"HighAboveTheGroundFallingFreely", 4.5f, -3.0f, 0.0f},
    {"LowClimbingSlowly", 3.5f, 8.0f, 0.0f},
    {"LowClimbingFastLimitedToNine", 3.5f, 11.0f, 2.0f},
};
} // namespace

TEST_P(MotorbikeAirTable, TheAirborneBranchLimitsTheClimb)
{
    const MotorbikeAirCase& c = GetParam();
    MotorbikeDynamics& bike = MakeBike(Vector4{0.0f, 0.0f, 0.0f, 0.0f}, 2, 30.0f);
    const HandlingBlock& handling = bike.GetHandlingInUse();
    // Placed below the bike's starting height of 30, so the difference is exactly the case's
    // value.
    MotorbikeTestAccess::SetLastGroundedHeight(bike, 30.0f - c.m_aboveGround);
    MotorbikeSteps::Frame frame = MotorbikeSteps::Begin(bike);
    // Begin fills the frame from the resting bike, so the tested speed has to be written after it.
    frame.m_velocity = Vector4{0.0f, c.m_upSpeed, 0.0f, 0.0f};
    MotorbikeSteps::Airborne(bike, frame);
    EXPECT_FLOAT_EQ(bike.GetLastLinearImpulse().y, -c.m_removed * handling.GetFloat(0));
    // In the air the wheels hang free, and the branch puts their compression to 0.
    EXPECT_EQ(bike.GetWheel(MotorbikeDynamics::kFront).m_compression, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Motorbike, MotorbikeAirTable, testing::ValuesIn(kMotorbikeAirCases),
                         [](const testing::TestParamInfo<MotorbikeAirCase>& caseInfo) {
                             return std::string(caseInfo.param.m_name);
                         });

TEST_F(MotorbikeFixture, TheYawPartOfTheAngularImpulseIsLimited)
{
    MotorbikeDynamics& bike = MakeBike();
    const HandlingBlock& handling = bike.GetHandlingInUse();
    // Both signs beyond the limit and one value inside it: 20 must pass unchanged.
    for (const float yaw : {100.0f, -100.0f, 20.0f})
    {
        MotorbikeSteps::Frame frame = LevelMotorbikeFrame(handling, Vector4{});
        frame.m_angular = Vector4{1.0f, yaw, 2.0f, 0.0f};
        MotorbikeSteps::RateLimitsAndDampings(bike, frame);
        EXPECT_FLOAT_EQ(bike.GetLastYawImpulse(), std::clamp(yaw, -24.958208f, 24.958208f)) << yaw;
    }
}

TEST_F(MotorbikeFixture, ARiderlessBikeOnItsNoseIsTippedOverAboutItsHeading)
{
    MotorbikeDynamics& bike = MakeBike();
    const HandlingBlock& handling = bike.GetHandlingInUse();
    MotorbikeSteps::Frame frame = LevelMotorbikeFrame(handling, Vector4{});
    // Nose down: forward points at the ground, up points forward.
    frame.m_forward = Vector4{0.0f, -0.95f, 0.3122499f, 0.0f};
    // An up axis with y = 0.05 lies under the limit of 0.2, and the shortfall sets the strength:
    // 0.15 x 166.66667 = 25.
    frame.m_up = Vector4{0.0f, 0.05f, 0.99875f, 0.0f};
    // The rear wheel's heading is the axis of the push, so with z as the heading it shows in the z
    // part alone.
    frame.m_wheels[MotorbikeDynamics::kRear].m_heading = Vector4{0.0f, 0.0f, 1.0f, 0.0f};
    MotorbikeSteps::RightOnEnd(bike, frame);
    EXPECT_FLOAT_EQ(frame.m_angular.z, (0.2f - 0.05f) * 166.66667f);
    // Upright it is left alone.
    MotorbikeSteps::Frame upright = LevelMotorbikeFrame(handling, Vector4{});
    MotorbikeSteps::RightOnEnd(bike, upright);
    EXPECT_EQ(upright.m_angular.z, 0.0f);
}

// --- Throwing the rider ------------------------------------------------------------------------------

namespace
{
struct MotorbikeCrashCase
{
    const char* m_name;
    bool m_onStand;
    /// The change along the forward axis as a share of handling value 128.
    float m_share;
    bool m_thrown;
};

class MotorbikeCrashTable : public MotorbikeFixture, public testing::WithParamInterface<MotorbikeCrashCase>
{
};

// On the stand a quarter of the limit is enough to throw the rider. Each pair lies closely on both
// sides of its limit.
const MotorbikeCrashCase kMotorbikeCrashCases[] = {
    {"RidingAboveTheLimit", false, 1.05f, true},
    {"RidingBelowTheLimit", false, 0.95f, false},
    {"OnTheStandAboveAQuarter", true, 0.27f, true},
    {"OnTheStandBelowAQuarter", true, 0.23f, false},
};
} // namespace

TEST_P(MotorbikeCrashTable, AChangeAlongTheForwardAxisThrowsTheRider)
{
    const MotorbikeCrashCase& c = GetParam();
    MotorbikeDynamics& bike = MakeBike();
    // A running engine takes the bike off its stand; without it the bike remains there.
    if (!c.m_onStand)
        bike.SetEngineRunning(true);
    Ride(BikeControls(0.0f), 60);
    const int32_t state = bike.GetBalanceState();
    ASSERT_EQ(state, c.m_onStand ? MotorbikeDynamics::EBalance_OnStand : MotorbikeDynamics::EBalance_Riding);
    Vector4 velocity;
    bike.GetVelocity(velocity);
    const Vector4 forward = BikeBody().GetTransform().m_rows[2];
    const float limit = bike.GetHandlingInUse().GetFloat(128);
    // Added to the present velocity, so the change that the next sub-step sees is the case's share
    // of the limit. A velocity set outright would mix in what the bike had before.
    BikeBody().SetLinearVelocity(velocity.Add3(forward.Scale3(limit * c.m_share)));
    RunOneSubStep();
    EXPECT_EQ(bike.GetBalanceState() == MotorbikeDynamics::EBalance_Thrown, c.m_thrown);
    // The rider must be told exactly once when thrown, and not at all otherwise.
    ASSERT_EQ(m_rider.m_events.size(), c.m_thrown ? 1u : 0u);
    if (c.m_thrown)
    {
        EXPECT_EQ(m_rider.m_events[0].m_event, 4);
        EXPECT_EQ(m_rider.m_events[0].m_a, 0);
        EXPECT_EQ(m_rider.m_events[0].m_b, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Motorbike, MotorbikeCrashTable, testing::ValuesIn(kMotorbikeCrashCases),
                         [](const testing::TestParamInfo<MotorbikeCrashCase>& caseInfo) {
                             return std::string(caseInfo.param.m_name);
                         });

TEST_F(MotorbikeFixture, ASidewaysSlipAboveTwentyFiveThrowsTheRider)
{
    int32_t sounds = 0;
    // The sound hook is a lambda without captures, so it reaches the local counter through this
    // static pointer, which is set again on each run.
    static int32_t* s_sounds = nullptr;
    s_sounds = &sounds;
    MotorbikeDynamicsSeams seams;
    seams.m_crashSound = [](const Vector4&) { ++*s_sounds; };
    // The hooks are shared by the process: the earlier ones are kept here and put back at the end.
    const MotorbikeDynamicsSeams previous = SetMotorbikeDynamicsSeams(seams);

    MotorbikeDynamics& slow = MakeBike(Vector4{24.0f, 0.0f, 0.0f, 0.0f});
    // Moving purely sideways counts as moving too: 24 is above the creation limit of 2, so the
    // bike starts out ridden.
    ASSERT_EQ(slow.GetBalanceState(), MotorbikeDynamics::EBalance_Riding);
    RunOneSubStep();
    EXPECT_EQ(slow.GetBalanceState(), MotorbikeDynamics::EBalance_Riding);
    EXPECT_TRUE(m_rider.m_events.empty());

    MotorbikeDynamics& fast = MakeBike(Vector4{26.0f, 0.0f, 0.0f, 0.0f});
    RunOneSubStep();
    EXPECT_EQ(fast.GetBalanceState(), MotorbikeDynamics::EBalance_Thrown);
    ASSERT_FALSE(m_rider.m_events.empty());
    EXPECT_EQ(m_rider.m_events[0].m_event, 4);
    EXPECT_EQ(m_rider.m_events[0].m_a, 1);
    EXPECT_EQ(m_rider.m_events[0].m_b, 1) << "slipping toward the bike's right";
    // One sound for the bike that crashed and none for the slower one.
    EXPECT_EQ(sounds, 1);
    SetMotorbikeDynamicsSeams(previous);
}

TEST_F(MotorbikeFixture, AHandlingOverrideKeepsTheRiderOn)
{
    MotorbikeDynamics& bike = MakeBike(Vector4{26.0f, 0.0f, 0.0f, 0.0f});
    // Set before the first sub-step, since a slip of 26 would throw the rider in that step.
    bike.SetHandlingOverride(1);
    RunOneSubStep();
    EXPECT_EQ(bike.GetBalanceState(), MotorbikeDynamics::EBalance_Riding);
}

TEST_F(MotorbikeFixture, AThrownBikeComesToLieStill)
{
    MotorbikeDynamics& bike = MakeBike();
    bike.SetEngineRunning(true);
    bike.EjectRider();
    EXPECT_EQ(bike.GetBalanceState(), MotorbikeDynamics::EBalance_Thrown);
    ASSERT_EQ(m_rider.m_events.size(), 1u);
    // Three seconds at full throttle: the ride must not keep the fallen bike going, because thrown
    // and lying bikes drop their inputs.
    Ride(BikeControls(1.0f), 360);
    EXPECT_EQ(bike.GetBalanceState(), MotorbikeDynamics::EBalance_Lying);
    EXPECT_EQ(bike.GetThrottleAxis(), 0.0f);
}

// --- Riding ----------------------------------------------------------------------------------------

TEST_F(MotorbikeFixture, OnTheStandItStaysUpAndAsleepSoon)
{
    MotorbikeDynamics& bike = MakeBike();
    Ride(BikeControls(0.0f), 360);
    EXPECT_EQ(bike.GetBalanceState(), MotorbikeDynamics::EBalance_OnStand);
    // The y of the up axis is the cosine of the tilt; 0.9 still allows the slight lean on the
    // stand.
    EXPECT_GT(BikeBody().GetTransform().m_rows[1].y, 0.9f);
    EXPECT_LT(std::fabs(bike.GetForwardSpeed()), 0.2f);
}

TEST_F(MotorbikeFixture, RiddenItAcceleratesUprightAndLeansIntoATurn)
{
    MotorbikeDynamics& bike = MakeBike();
    bike.SetEngineRunning(true);
    // Builds up speed in a straight line first, so the turn that follows starts from an upright,
    // moving bike.
    Ride(BikeControls(1.0f), 360);
    EXPECT_EQ(bike.GetBalanceState(), MotorbikeDynamics::EBalance_Riding);
    EXPECT_GT(bike.GetForwardSpeed(), 5.0f);
    EXPECT_EQ(bike.GetDriveDirection(), MotorbikeDynamics::EDrive_Forward);
    EXPECT_GT(BikeBody().GetTransform().m_rows[1].y, 0.95f);
    // Steering left: the bike turns left and leans left (its right side up).
    const float headingBefore = bike.GetHeading();
    Ride(BikeControls(0.5f, 0.6f), 240);
    EXPECT_EQ(bike.GetBalanceState(), MotorbikeDynamics::EBalance_Riding);
    EXPECT_GT(BikeBody().GetTransform().m_rows[1].y, 0.9f);
    // The y of the right axis is above 0 when the right side is raised, which is a lean to the
    // left.
    EXPECT_GT(BikeBody().GetTransform().m_rows[0].y, 0.05f);
    EXPECT_NE(bike.GetHeading(), headingBefore);
}

TEST_F(MotorbikeFixture, ThrottleBackAtAStopBacksUpTowardWalkingPace)
{
    MotorbikeDynamics& bike = MakeBike();
    bike.SetEngineRunning(true);
    Ride(BikeControls(-1.0f), 360);
    // The reverse push fades to 0 at this speed, so the bike approaches it; the tolerance covers
    // what is still missing or swings around it.
    EXPECT_NEAR(bike.GetForwardSpeed(), -2.7777779f, 0.4f);
    EXPECT_TRUE(bike.IsReversing());
    EXPECT_EQ(bike.GetDriveDirection(), MotorbikeDynamics::EDrive_Reverse);
}

TEST_F(MotorbikeFixture, HandlingValuesOfZeroPutNoNaNIntoImpulsesOrPoses)
{
    HandlingBlock& handling = BikeHandling();
    // Changes the fixture's handling itself, before the bike is made from it. Value 0 is the mass
    // the step frames use.
    for (const int32_t index : {0, 99, 105, 106, 108, 111, 124, 136, 137})
        handling.SetFloat(index, 0.0f);
    MotorbikeDynamics& bike = MakeBike();
    bike.SetEngineRunning(true);
    const Vector4 start = BikeBody().GetTransform().m_rows[3];
    const VehicleControlRecord phases[] = {BikeControls(1.0f, 0.5f), BikeControls(-1.0f, -0.5f), BikeControls(0.5f, 1.0f)};
    for (const VehicleControlRecord& controls : phases)
    {
        VehicleControlRecord leaning = controls;
        leaning.m_lean = 0.8f;
        for (int32_t i = 0; i < 120; ++i)
        {
            // One step at a time, so a failure names the first step that produced a value that is
            // not finite, before it spreads through the pose.
            Ride(leaning, 1);
            ASSERT_TRUE(MotorbikeVectorFinite(bike.GetLastLinearImpulse())) << i;
            ASSERT_TRUE(MotorbikeVectorFinite(bike.GetLastAngularImpulse())) << i;
            ASSERT_TRUE(MotorbikeMatrixFinite(BikeBody().GetTransform())) << i;
            for (const uint16_t node : {MotorbikeDynamics::kForkNode, MotorbikeDynamics::kSwingArmNode,
                                        MotorbikeDynamics::kHandlebarNode})
                ASSERT_TRUE(MotorbikeMatrixFinite(bike.GetRiderNodeMatrix(node))) << i;
        }
    }
    // The impulses were given, not dropped: the bike was carried and driven.
    const Vector4 end = BikeBody().GetTransform().m_rows[3];
    // Finite values alone would also come from a bike that drops all its impulses, so it must have
    // travelled and still be held above the ground.
    EXPECT_GT(end.Subtract(start).Length3(), 5.0f);
    EXPECT_GT(end.y, 0.3f);
}

TEST_F(MotorbikeFixture, TheSwingArmAngleHoldsARatioBeyondOne)
{
    // A swing arm pivot almost on the rear wheel's mount: the travel is longer than the arm.
    VehicleModelSpec spec = DemoVehicleData::BikeModel(DemoVehicleData::kDemoBike);
    // The pivot lies 0.001 above the rear mount. Travel divided by that arm length is far beyond
    // 1, where an inverse sine or cosine would give NaN.
    spec.m_attachPositions[3] = spec.m_attachPositions[1].Add3(Vector4{0.0f, 0.001f, 0.0f, 0.0f});
    spec.m_attachPositions[3].w = 1.0f;
    // The definition has to be replaced before MakeBike, which builds the bike from it.
    m_definition = &m_data.Initialise(spec);
    ASSERT_LT(m_definition->GetMotorbikeWheelDistance(), 0.01f);
    MotorbikeDynamics& bike = MakeBike();
    bike.SetEngineRunning(true);
    Ride(BikeControls(1.0f), 60);
    const Matrix44& arm = bike.GetRiderNodeMatrix(MotorbikeDynamics::kSwingArmNode);
    ASSERT_TRUE(MotorbikeMatrixFinite(arm));
    // Turned by a right angle at most.
    EXPECT_GE(arm.m_rows[1].y, -1e-5f);
}

// --- Snapshots and the creation-record seeds ---------------------------------------------------------

// Run with TAMSOL_WRITE_DYNAMICS_RECORD_SEEDS=<folder> to (re)write the bike's seed files of the
// creation-record fuzz target there.
TEST_F(MotorbikeFixture, SnapshotSeedsReadBackAsTheBikesThatWroteThem)
{
    struct MotorbikeRecordSeed
    {
        std::string m_name;
        std::vector<uint8_t> m_bytes;
    };
    std::vector<MotorbikeRecordSeed> seeds;
    MotorbikeDynamics& bike = MakeBike();
    DynamicsCreationRecord record;
    DynamicsSnapshotHeader header;
    bike.WriteSnapshot(record, header);
    // 4 header bytes and two compressions of 4 bytes each; with the 36-byte placement block that
    // makes 48.
    EXPECT_EQ(header.m_firstBlockSize, 12);
    EXPECT_EQ(record.m_size, 48);
    Ride(BikeControls(0.0f), 30);
    // The record still holds the bytes written before the ride, as riding changes the bike and not
    // the record.
    seeds.push_back({"bike-at-rest.bin", {record.m_bytes, record.m_bytes + record.m_size}});

    BikeBody().SetLinearVelocity({3.0f, 0.0f, 11.0f, 0.0f});
    bike.WriteSnapshot(record, header);
    // The bytes are copied into the seed, so the one record can be written again for each
    // snapshot.
    seeds.push_back({"bike-moving.bin", {record.m_bytes, record.m_bytes + record.m_size}});
    const DynamicsCreation moving = ReadCreationRecord(seeds.back().m_bytes, MotorbikeDynamics::kCreationWheelSlots);
    EXPECT_TRUE(moving.m_hasMotion);
    EXPECT_FLOAT_EQ(moving.m_linearVelocity.z, 11.0f);
    // Compared exactly, because the floats are stored as they are; slot 0 is the front wheel and
    // slot 1 the rear.
    EXPECT_EQ(moving.m_wheelCompressions[0], bike.GetWheel(MotorbikeDynamics::kFront).m_compression);
    EXPECT_EQ(moving.m_wheelCompressions[1], bike.GetWheel(MotorbikeDynamics::kRear).m_compression);

    // A bike made from the moving record rides off in state 0 with the record's compressions.
    MotorbikeDynamics remade;
    // Built from the same bytes that were checked above. Their speed is beyond the creation limit
    // of 2, so the new bike starts out ridden.
    ASSERT_TRUE(remade.Initialise(seeds.back().m_bytes, &BikeDefinition()));
    EXPECT_EQ(remade.GetBalanceState(), MotorbikeDynamics::EBalance_Riding);
    EXPECT_EQ(remade.GetWheel(MotorbikeDynamics::kRear).m_compression, moving.m_wheelCompressions[1]);

    // Files are written only when the variable is set; a normal run just does the checks. The
    // folder must exist, since opening a file doesn't create it.
    if (const char* const folder = std::getenv("TAMSOL_WRITE_DYNAMICS_RECORD_SEEDS"))
    {
        for (const MotorbikeRecordSeed& seed : seeds)
        {
            // Binary mode, so that no byte is changed as a line ending on platforms that translate
            // them.
            std::ofstream file(std::filesystem::path(folder) / seed.m_name, std::ios::binary);
            file.write(reinterpret_cast<const char*>(seed.m_bytes.data()), std::streamsize(seed.m_bytes.size()));
            ASSERT_TRUE(file.good()) << seed.m_name;
        }
    }
}
