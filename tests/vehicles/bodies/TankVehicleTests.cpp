// The tank: its turret input, aim limits, fire timing, camera following, the turret and gun nodes
// its definition makes, its shot and recoil, and the class-13 bodies the vehicle system makes.
#include "tests/vehicles/bodies/PartsTestVehicle.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/VehicleModelQueries.h"
#include "vehicles/VehiclePoolSet.h"
#include "vehicles/bodies/TankTurret.h"
#include "vehicles/bodies/TankVehicle.h"
#include "vehicles/bodies/VehiclePartRecord.h"
#include "physics/dynamics/ArticulationApi.h"
#include "physics/queries/RayQuery.h"
#include "physics/world/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Radians in one degree; the gun's upper limit of 10 degrees is 0.1745.
constexpr float kTankDegree = 0.017453292f;

/// A camera matrix whose view looks along the heading (and pitch), with row 2 pointing back.
Matrix44 TankCameraLooking(float heading, float pitch)
{
    // Only row 2 is filled in, so this gives a view direction and not a full rotation once heading
    // or pitch is non-zero. With heading 0 and pitch -2 degrees the view is (0, -0.035, 0.999) and
    // row 2 its opposite.
    Matrix44 camera = Matrix44::Identity();
    const Vector4 view{std::sin(heading) * std::cos(pitch), std::sin(pitch), std::cos(heading) * std::cos(pitch), 0.0f};
    camera.m_rows[2] = view.Scale(-1.0f);
    return camera;
}

// Row 2 is the way ahead and row 0 the side. A heading of a quarter turn gives row 2 = (1, 0, 0),
// so positive headings turn from +z towards +x.
Matrix44 TankVehicleFacing(float heading)
{
    Matrix44 vehicle = Matrix44::Identity();
    vehicle.m_rows[0] = Vector4{std::cos(heading), 0.0f, -std::sin(heading), 0.0f};
    vehicle.m_rows[2] = Vector4{std::sin(heading), 0.0f, std::cos(heading), 0.0f};
    return vehicle;
}

// The camera query is a free function with nothing but an output parameter, so the matrix it hands
// out has to be kept here.
Matrix44 s_tankCamera = Matrix44::Identity();
bool TankTestCamera(Matrix44& out)
{
    out = s_tankCamera;
    return true;
}

/// Puts a camera in place and switches the turret's camera following on while it lives.
class TankCameraScope
{
public:
    // The matrix and the query are in place before following is switched on, so the turret cannot
    // ask for a camera that is not ready.
    explicit TankCameraScope(const Matrix44& camera)
    {
        s_tankCamera = camera;
        m_previous = SetTurretCameraQuery(&TankTestCamera);
        TurretFollowsCamera = 1;
    }
    // Puts the earlier query back but sets the switch to 0 whatever it was before, so an inner
    // scope that ends also stops following for the outer one.
    ~TankCameraScope()
    {
        SetTurretCameraQuery(m_previous);
        TurretFollowsCamera = 0;
    }
    // A copy would restore the query and clear the switch a second time, so copying is ruled out.
    TankCameraScope(const TankCameraScope&) = delete;
    TankCameraScope& operator=(const TankCameraScope&) = delete;

private:
    TurretCameraQuery m_previous = nullptr;
};
} // namespace

// --- Turret input -------------------------------------------------------------------------------

TEST(TankTurretTest, FullInputForOneStepMovesEachTargetByOnePointOneTwoFiveDegrees)
{
    TankTurret turret;
    TurretInput input;
    input.m_yawRate = 1.0f;
    input.m_pitchRate = 1.0f;
    EXPECT_FALSE(turret.ApplyInput(input, Matrix44::Identity()));
    // 1.125 degrees are 0.01963495 rad. At 120 steps a second, full input moves the target by 135
    // degrees a second.
    EXPECT_NEAR(turret.GetTurretTarget(), -0.01963495f, 1e-7f) << "a positive turret rate turns the target down";
    EXPECT_NEAR(turret.GetGunTarget(), 0.01963495f, 1e-7f);
    input.m_yawRate = -0.5f;
    input.m_pitchRate = 0.0f;
    turret.ApplyInput(input, Matrix44::Identity());
    // Half the rate the other way takes back half of the first step: -0.01963 + 0.00982 =
    // -0.00982.
    EXPECT_NEAR(turret.GetTurretTarget(), -0.01963495f * 0.5f, 1e-7f);
    EXPECT_EQ(turret.GetLastInput().m_yawRate, -0.5f);
}

TEST(TankTurretTest, HeldFireFiresAtMostOncePerOneAndAHalfSeconds)
{
    TankTurret turret;
    TurretInput fire;
    fire.m_fire = 1;
    std::vector<int32_t> shots;
    // Three seconds of a fire byte held on every step, with the cooldown stepping as Update does.
    for (int32_t step = 0; step < 360; ++step)
    {
        // Input comes before the cooldown step, so the very first pass fires. The wait then takes
        // 1.5 * 120 = 180 steps, or one more if rounding leaves a trace of time, and a third shot
        // would fall after the 360 steps of the loop.
        if (turret.ApplyInput(fire, Matrix44::Identity()))
            shots.push_back(step);
        turret.StepCooldown();
    }
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0], 0);
    EXPECT_GE(shots[1] - shots[0], 180) << "not before 1.5 s have passed";
    EXPECT_LE(shots[1] - shots[0], 181);
    EXPECT_GT(turret.GetFireCooldown(), 0.0f);
}

TEST(TankTurretTest, CooldownEndsAtZeroAndAClearFireByteNeverFires)
{
    TankTurret turret;
    TurretInput fire;
    fire.m_fire = 1;
    ASSERT_TRUE(turret.ApplyInput(fire, Matrix44::Identity()));
    EXPECT_FLOAT_EQ(turret.GetFireCooldown(), 1.5f);
    // 200 steps are about 1.67 s, longer than the cooldown, so this also shows that it stops at
    // zero and does not go negative.
    for (int32_t step = 0; step < 200; ++step)
        turret.StepCooldown();
    EXPECT_EQ(turret.GetFireCooldown(), 0.0f);
    EXPECT_FALSE(turret.ApplyInput(TurretInput{}, Matrix44::Identity()));
    EXPECT_EQ(turret.GetFireCooldown(), 0.0f) << "no shot, no cooldown";
}

/// Following the camera: the turret target turns the short way round to the camera's heading.
struct TankFollowCase
{
    const char* m_name;
    // Headings and targets are in radians. The camera's heading is in the world, the turret's
    // target is relative to the vehicle.
    float m_vehicleHeading;
    float m_turretTarget;
    float m_cameraHeading;
    float m_expected;
};

class TankFollowTest : public testing::TestWithParam<TankFollowCase>
{
};

// The expected target is the old one plus the shortest turn to the camera heading less the vehicle
// heading. From 3.0 to -3.0 the difference is -6.0, which is 0.2832 the other way round, so the
// target becomes 3.2832 and is not wrapped back.
TEST_P(TankFollowTest, TurretTargetTurnsTheShortWay)
{
    const TankFollowCase& c = GetParam();
    TankCameraScope camera(TankCameraLooking(c.m_cameraHeading, 0.0f));
    TankTurret turret;
    turret.SetTurretTarget(c.m_turretTarget);
    // The input is empty, so all movement comes from the camera. It arrives in this one call,
    // without the per-step rate of the stick input.
    turret.ApplyInput(TurretInput{}, TankVehicleFacing(c.m_vehicleHeading));
    EXPECT_NEAR(turret.GetTurretTarget(), c.m_expected, 1e-4f);
    EXPECT_NEAR(turret.GetGunTarget(), 0.0f, 1e-6f) << "a level camera levels the gun";
}

// The last case starts two full turns on (12.566) at 0.2 and must end two full turns on at 0.4.
// Reducing the target to a single turn would make the turret unwind.
INSTANTIATE_TEST_SUITE_P(
    Cases, TankFollowTest,
    testing::Values(TankFollowCase{"WrapsAcrossPi", 0.0f, 3.0f, -3.0f, 3.2831853f},
                    TankFollowCase{"WrapsTheOtherWay", 0.0f, -3.0f, 3.0f, -3.2831853f},
                    TankFollowCase{"NoWrapNeeded", 0.0f, 0.5f, 1.0f, 1.0f},
                    TankFollowCase{"VehicleHeadingCounts", 1.0f, 0.0f, 1.5f, 0.5f},
                    TankFollowCase{"ManyTurnsKeepTheirCount", 0.0f, 12.566371f + 0.2f, 0.4f, 12.566371f + 0.4f}),
    [](const testing::TestParamInfo<TankFollowCase>& entry) { return std::string(entry.param.m_name); });

TEST(TankTurretTest, TheGunFollowsTheCamerasPitchFourfold)
{
    TankTurret turret;
    {
        TankCameraScope camera(TankCameraLooking(0.0f, -2.0f * kTankDegree));
        turret.ApplyInput(TurretInput{}, Matrix44::Identity());
        // The gun's target is minus four times the camera's pitch: -4 * -2 = 8 degrees, still
        // below the gun's limit of 10.
        EXPECT_NEAR(turret.GetGunTarget(), 8.0f * kTankDegree, 1e-4f) << "a camera looking down lifts the gun";
    }
    // Without the switch the camera is not asked.
    s_tankCamera = TankCameraLooking(2.0f, 0.0f);
    // The query is installed by hand, because TankCameraScope would switch following on as well.
    // The scope above has left the switch at 0.
    const TurretCameraQuery previous = SetTurretCameraQuery(&TankTestCamera);
    turret.SetTurretTarget(0.25f);
    turret.ApplyInput(TurretInput{}, Matrix44::Identity());
    // Exact equality is meant: the camera heads for 2.0, so any following at all would have moved
    // the target away from 0.25.
    EXPECT_EQ(turret.GetTurretTarget(), 0.25f);
    SetTurretCameraQuery(previous);
}

// --- Joint drive --------------------------------------------------------------------------------

struct TankLimitCase
{
    const char* m_name;
    bool m_gun;
    // The target asked for and the angle the joint has now, both in radians; m_expected is what
    // remains of the target after limiting.
    float m_target;
    float m_angle;
    float m_expected;
};

class TankLimitTest : public testing::TestWithParam<TankLimitCase>
{
};

// LimitTarget first keeps the target within 0.05 of the joint's angle and then, for the gun,
// within its travel. A gun at 0.16 asked for 1.0 gets 0.21 from the first limit and 0.1745 from
// the second.
TEST_P(TankLimitTest, TargetStaysWithinAStepOfTheJointAndInsideItsTravel)
{
    const TankLimitCase& c = GetParam();
    const TankTurret::Joint joint = c.m_gun ? TankTurret::GunJoint() : TankTurret::TurretJoint();
    const float limited = TankTurret::LimitTarget(c.m_target, c.m_angle, joint);
    EXPECT_NEAR(limited, c.m_expected, 1e-6f);
    // Only the gun has end stops to check; the turret may turn without end.
    if (c.m_gun)
    {
        EXPECT_GE(limited, -5.0f * kTankDegree - 1e-6f);
        EXPECT_LE(limited, 10.0f * kTankDegree + 1e-6f);
    }
}

// The turret at 3.98 asked for 4.0 is past a half turn and keeps its target, while the same joint
// asked to jump from 0.2 to 1.0 gets only 0.25.
INSTANTIATE_TEST_SUITE_P(
    Cases, TankLimitTest,
    testing::Values(TankLimitCase{"TurretWithinAStep", false, 0.03f, 0.0f, 0.03f},
                    TankLimitCase{"TurretAheadByMoreThanAStep", false, 1.0f, 0.2f, 0.25f},
                    TankLimitCase{"TurretBehindByMoreThanAStep", false, -1.0f, 0.2f, 0.15f},
                    TankLimitCase{"TurretBeyondAHalfTurnIsFree", false, 4.0f, 3.98f, 4.0f},
                    TankLimitCase{"GunAboveTenDegrees", true, 1.0f, 0.16f, 0.17453294f},
                    TankLimitCase{"GunBelowFiveDegrees", true, -1.0f, -0.07f, -0.08726647f},
                    TankLimitCase{"GunInside", true, 0.05f, 0.04f, 0.05f}),
    [](const testing::TestParamInfo<TankLimitCase>& entry) { return std::string(entry.param.m_name); });

namespace
{
/// A tank hull floating free of gravity with a turret on a hinge about its up axis and a gun on a
/// hinge across the turret, both with the tank's joint limits.
class TankJointFixture : public testing::Test
{
protected:
    // Builds the chain from the root outwards: the hull becomes the root of the articulation, the
    // turret is linked to the hull, and the gun to the turret. The turret has to be linked before
    // it can serve as the gun's parent.
    TankJointFixture()
    {
        PhysicsWorld& world = *m_world.Get();
        m_hull = AddTankJointBody(world, {0.0f, 0.0f, 0.0f, 0.0f}, 9000.0f, {9000.0f, 12000.0f, 6000.0f, 0.0f});
        m_turret = AddTankJointBody(world, {0.0f, 1.25f, 0.0f, 0.0f}, 400.0f, {60.0f, 110.0f, 70.0f, 0.0f});
        m_gun = AddTankJointBody(world, {0.0f, 1.3f, 2.2f, 0.0f}, 60.0f, {12.0f, 12.0f, 0.4f, 0.0f});
        Articulation* articulation = nullptr;
        EXPECT_EQ(CreateArticulation(world, m_hull, articulation), 2);
        const Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
        // The axis points to -x so that a positive angle lifts the muzzle: turning +z about -x
        // leads towards +y.
        const Vector4 across{-1.0f, 0.0f, 0.0f, 0.0f};
        const Vector4 ahead{0.0f, 0.0f, 1.0f, 0.0f};
        // Both offsets name one point, given in each body's own space: (0, 1, 0) on the hull, and
        // on the turret at height 1.25 the point 0.25 below its centre.
        EXPECT_EQ(AddArticulationLink(m_turret, {0.0f, 1.0f, 0.0f, 0.0f}, up, ahead, m_hull, {0.0f, -0.25f, 0.0f, 0.0f},
                                      up, ahead, 1),
                  2);
        // Here too the offsets meet: the turret's centre plus (0, 0.05, 0.7) and the gun's centre
        // less 1.5 along z both give (0, 1.3, 0.7).
        EXPECT_EQ(AddArticulationLink(m_gun, {0.0f, 0.05f, 0.7f, 0.0f}, across, up, m_turret,
                                      {0.0f, 0.0f, -1.5f, 0.0f}, across, up, 1),
                  2);
        SetJointLowerLimit(m_turret, TankTurret::kTurretLower);
        SetJointUpperLimit(m_turret, TankTurret::kTurretUpper);
        SetJointLowerLimit(m_gun, TankTurret::kGunLower);
        SetJointUpperLimit(m_gun, TankTurret::kGunUpper);
    }

    static PhysicsBody* AddTankJointBody(PhysicsWorld& world, const Vector4& at, float mass, const Vector4& inertia)
    {
        PhysicsBody* body = nullptr;
        // An EXPECT and not an ASSERT, since an ASSERT needs a function that returns void. The
        // test runs on after a failure, hence the null check below.
        EXPECT_EQ(world.AddBody(nullptr, at, Quaternion::Identity(), body), 2);
        if (body != nullptr)
        {
            body->SetMass(mass);
            body->SetInertia(inertia);
        }
        return body;
    }

    /// One world step as the tank runs it: the input, the joint drive, the physics step.
    void Step(TankTurret& turret, const TurretInput& input)
    {
        turret.ApplyInput(input, Matrix44::Identity());
        // The limited target that DriveJoint returns is written back. Otherwise held input would
        // let the target run far ahead, and the turret would go on turning long after the input
        // had ended.
        turret.SetTurretTarget(TankTurret::DriveJoint(m_turret, turret.GetTurretTarget(), TankTurret::TurretJoint()));
        turret.SetGunTarget(TankTurret::DriveJoint(m_gun, turret.GetGunTarget(), TankTurret::GunJoint()));
        // The physics step comes last, so the motors work in the same step as the input that set
        // them.
        m_world->Step(ScopedPhysicsWorld::kFixedStep);
    }

    // Gravity is zero and nothing carries the hull, so only the motors move the joints.
    ScopedPhysicsWorld m_world{PhysicsWorldCapacities{}, Vector4{0.0f, 0.0f, 0.0f, 0.0f}};
    PhysicsBody* m_hull = nullptr;
    PhysicsBody* m_turret = nullptr;
    PhysicsBody* m_gun = nullptr;
};
} // namespace

// A quarter turn at 1.125 degrees a step takes 90 / 1.125 = 80 steps, the least the loop may need.
// The yaw rate is negative because a positive one lowers the target. The 600-step bound stops the
// loop if the turret never gets there.
TEST_F(TankJointFixture, HeldTurretInputTurnsAQuarterTurnAtTheMotorsPaceAndTheMotorHoldsIt)
{
    TankTurret turret;
    TurretInput input;
    input.m_yawRate = -1.0f;
    int32_t steps = 0;
    while (GetJointAngle(m_turret) < 1.5707964f && steps < 600)
    {
        Step(turret, input);
        ++steps;
        // The target runs at most one drive step ahead of the turret.
        ASSERT_LE(turret.GetTurretTarget(), GetJointAngle(m_turret) + 0.05f + 0.03f) << steps;
    }
    ASSERT_LT(steps, 600) << "the turret came round a quarter turn";
    EXPECT_GE(steps, 80) << "no faster than the input";
    // Two seconds without input: the joint must settle on the target it was left with, neither
    // drifting nor springing back.
    for (int32_t step = 0; step < 240; ++step)
        Step(turret, TurretInput{});
    EXPECT_NEAR(GetJointAngle(m_turret), 1.5707964f, 0.06f) << "held where the input left it";
    EXPECT_NEAR(GetJointAngle(m_turret), turret.GetTurretTarget(), 0.01f);
}

TEST_F(TankJointFixture, TheGunStaysBetweenMinusFiveAndPlusTenDegreesUnderFullInput)
{
    TankTurret turret;
    TurretInput lift;
    lift.m_pitchRate = 1.0f;
    float highest = 0.0f;
    // 240 steps of full input ask for 270 degrees in all, far past the limit, so the gun is
    // pressed against its stop for most of the run.
    for (int32_t step = 0; step < 240; ++step)
    {
        Step(turret, lift);
        // The extreme is kept over the whole run, so a brief overshoot counts too. The gun must
        // come within 1 degree of the limit and may pass it by half a degree at most.
        highest = std::max(highest, GetJointAngle(m_gun));
        EXPECT_LE(turret.GetGunTarget(), TankTurret::kGunUpper + 1e-6f);
    }
    EXPECT_NEAR(highest, 10.0f * kTankDegree, 1.0f * kTankDegree) << "lifted to the upper limit";
    EXPECT_LE(highest, 10.0f * kTankDegree + 0.5f * kTankDegree);
    TurretInput lower;
    lower.m_pitchRate = -1.0f;
    float lowest = 0.0f;
    for (int32_t step = 0; step < 360; ++step)
    {
        Step(turret, lower);
        lowest = std::min(lowest, GetJointAngle(m_gun));
        EXPECT_GE(turret.GetGunTarget(), TankTurret::kGunLower - 1e-6f);
    }
    EXPECT_NEAR(lowest, -5.0f * kTankDegree, 1.0f * kTankDegree) << "lowered to the lower limit";
    EXPECT_GE(lowest, -5.0f * kTankDegree - 0.5f * kTankDegree);
}

// --- Shot and recoil ----------------------------------------------------------------------------

TEST(TankTurretTest, ShotLeavesThreeMetresAlongTheGunAndRecoilsSixTimesTheMassBack)
{
    // A gun lifted by 10 degrees on a tank standing at (5, 0, 0), turned a quarter to the right.
    const Vector4 pivot{0.0f, 1.3f, 0.7f, 1.0f};
    const float lift = 10.0f * kTankDegree;
    Matrix44 lifted = Matrix44::Identity();
    // The rows turn +z towards +y, so the way ahead becomes (0, sin, cos) of the lift and the
    // muzzle rises.
    lifted.m_rows[1] = Vector4{0.0f, std::cos(lift), -std::sin(lift), 0.0f};
    lifted.m_rows[2] = Vector4{0.0f, std::sin(lift), std::cos(lift), 0.0f};
    // About the pivot: move to it, turn, move back.
    Matrix44 toPivot = Matrix44::Identity();
    toPivot.m_rows[3] = Vector4{-pivot.x, -pivot.y, -pivot.z, 1.0f};
    Matrix44 back = Matrix44::Identity();
    back.m_rows[3] = pivot;
    // Matrices apply from left to right: to the pivot, turn, back. In any other order the pivot
    // itself would move and the muzzle would start from the wrong place.
    const Matrix44 deformation = Matrix44::Multiply(Matrix44::Multiply(toPivot, lifted), back);
    Matrix44 world = TankVehicleFacing(1.5707964f);
    world.m_rows[3] = Vector4{5.0f, 0.0f, 0.0f, 1.0f};

    // The lift comes before the world matrix, as it is given in the vehicle's own space. The pivot
    // is passed in that space too.
    const TankTurret::Shot shot = TankTurret::AimShot(Matrix44::Multiply(deformation, world), pivot);
    EXPECT_NEAR(shot.m_direction.x, std::cos(lift), 1e-5f);
    EXPECT_NEAR(shot.m_direction.y, std::sin(lift), 1e-5f);
    EXPECT_NEAR(shot.m_direction.z, 0.0f, 1e-5f);
    // The quarter turn carries the pivot's z onto world x: 5 + 0.7 + 3 * 0.985 = 8.65. The height
    // is 1.3 + 3 * 0.174 = 1.82.
    EXPECT_NEAR(shot.m_muzzle.x, 5.0f + pivot.z + 3.0f * std::cos(lift), 1e-4f);
    EXPECT_NEAR(shot.m_muzzle.y, pivot.y + 3.0f * std::sin(lift), 1e-4f);
    EXPECT_NEAR(shot.m_muzzle.z, 0.0f, 1e-4f);

    const Vector4 recoil = TankTurret::RecoilImpulse(shot.m_direction, 9000.0f);
    // The impulse is 6 * 9000 = 54000 in size, about -53180 along x and -9377 along y. The
    // tolerance is wide because single precision is coarse at this size.
    EXPECT_NEAR(recoil.x, -6.0f * 9000.0f * std::cos(lift), 1e-1f);
    EXPECT_NEAR(recoil.y, -6.0f * 9000.0f * std::sin(lift), 1e-1f);
}

// --- The tank on the demo's tank model -----------------------------------------------------------

namespace
{
/// Records the shells the tank fires through the vehicle facade.
class TankShellHost final : public VehicleQueryHost
{
public:
    bool IsModelReserved(uint32_t) const override { return false; }
    float NextRandom() override { return 1.0f; }
    void PlayRumbleImpulse(int32_t, float) override {}
    // Keeps the values of the latest shell only; the count shows whether there was more than one.
    void FireShell(const Vector4& position, const Vector4& velocity) override
    {
        ++m_shells;
        m_position = position;
        m_velocity = velocity;
    }
    void PlaySoundAt(const Vector4&, int32_t id) override { m_sound = id; }

    int32_t m_shells = 0;
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    // Stays at -1 until a sound has been played.
    int32_t m_sound = -1;
};

class TankVehicleFixture : public testing::Test
{
protected:
    TankVehicleFixture()
    {
        m_data.SetRows({*DemoVehicleData::FindRow(DemoVehicleData::kTank)});
        m_definition = &m_data.Initialise(DemoVehicleData::TankModel());
        // A copy of the resource bytes taken before any tank is initialised, for checking later
        // that initialising one does not write to them.
        m_entryBefore = m_data.m_resources.back();
        PhysicsBody* body = nullptr;
        EXPECT_EQ(m_world->AddBody(m_definition->GetCollisionShape(), Vector4(0.0f, 1.0f, 0.0f, 1.0f),
                                   Quaternion::Identity(), body),
                  2);
        m_dynamics.m_body = body;
        // The host in place before is kept and put back in the destructor, which runs while m_host
        // is still alive.
        m_previousHost = SetVehicleQueryHost(&m_host);
    }
    ~TankVehicleFixture() override { SetVehicleQueryHost(m_previousHost); }

    PartsTest::Lender m_lender;
    // The scope is given the address of m_lender, so it must be declared after it: members are
    // built in this order and destroyed in reverse.
    PartsTest::LenderScope m_lenderScope{&m_lender};
    VehicleDataTestScope m_data;
    ScopedPhysicsWorld m_world;
    StandardVehicleTestDynamics m_dynamics;
    VehicleDefinition* m_definition = nullptr;
    std::vector<uint8_t> m_entryBefore;
    TankShellHost m_host;
    VehicleQueryHost* m_previousHost = nullptr;
};
} // namespace

TEST_F(TankVehicleFixture, InitialisationMakesTheTurretAndGunNodesInTheDefinitionOnly)
{
    // Looked up before the tank exists, while the nodes still have the ids 60 and 58. Initialising
    // gives the same nodes the ids 143 and 144, so the indices found here must still match
    // afterwards.
    const int32_t turretNode = m_definition->FindNode(EVehicleNodeKind_BodyPart, 60);
    const int32_t gunNode = m_definition->FindNode(EVehicleNodeKind_BodyPart, 58);
    ASSERT_GE(turretNode, 0);
    ASSERT_GE(gunNode, 0);

    TankVehicle tank;
    ASSERT_TRUE(tank.InitialiseBare(&m_dynamics, m_definition));
    EXPECT_EQ(tank.GetTurretNode(), turretNode);
    EXPECT_EQ(tank.GetGunNode(), gunNode);
    EXPECT_EQ(m_definition->FindNode(EVehicleNodeKind_BodyPart, 60), -1);
    EXPECT_EQ(m_definition->FindNode(EVehicleNodeKind_BodyPart, 143), turretNode);
    EXPECT_EQ(m_definition->FindNode(EVehicleNodeKind_BodyPart, 144), gunNode);
    EXPECT_EQ(tank.GetTurretPart(), m_definition->FindPartIndex(EVehicleNodeKind_BodyPart, 143));
    EXPECT_GE(tank.GetTurretPart(), 0);
    EXPECT_GE(tank.GetGunPart(), 0);

    const VehicleModelResource& model = m_definition->GetModel();
    const VehicleModelNode& turret = *model.GetNode(turretNode);
    const VehicleModelNode& gun = *model.GetNode(gunNode);
    EXPECT_EQ(turret.m_flags & 0x3u, 0u) << "the turret neither breaks nor comes off";
    EXPECT_EQ(gun.m_flags & 0x3u, 0u);
    const VehicleModelAttachPoint& turretPivot = *model.GetAttachPoint(turret.m_attachPoint);
    const VehicleModelAttachPoint& gunPivot = *model.GetAttachPoint(gun.m_attachPoint);
    // The turret turns about the up axis. The gun's axis is -x, so that positive angles lift it.
    EXPECT_EQ(std::vector<float>(turretPivot.m_axis, turretPivot.m_axis + 4), (std::vector<float>{0, 1, 0, 0}));
    EXPECT_EQ(std::vector<float>(gunPivot.m_axis, gunPivot.m_axis + 4), (std::vector<float>{-1, 0, 0, 0}));

    // The loaded entry is left as it was read.
    EXPECT_EQ(m_data.m_resources.back(), m_entryBefore);

    // A second tank of the model finds the nodes already made.
    TankVehicle second;
    ASSERT_TRUE(second.InitialiseBare(&m_dynamics, m_definition));
    // The lookup has to accept the new ids as well, because the definition is shared and id 60 is
    // gone after the first tank.
    EXPECT_EQ(second.GetTurretNode(), turretNode);
    EXPECT_EQ(second.GetGunPart(), tank.GetGunPart());
}

TEST_F(TankVehicleFixture, InitialisationHangsTheTurretAndTheGunBelowItOnTheirJoints)
{
    TankVehicle tank;
    ASSERT_TRUE(tank.InitialiseBare(&m_dynamics, m_definition));
    PhysicsBody* const turret = tank.GetHingedPiece(tank.GetTurretPart());
    PhysicsBody* const gun = tank.GetHingedPiece(tank.GetGunPart());
    ASSERT_NE(turret, nullptr);
    ASSERT_NE(gun, nullptr);
    EXPECT_NE(tank.GetPhysicsBody(), nullptr) << "the hanging parts hold the vehicle's articulation";
    // The gun hangs on the turret and the turret on the hull, so following the chain up from the
    // gun ends at the vehicle's body.
    EXPECT_EQ(GetArticulationRoot(gun), tank.GetPhysicsBody());
    VehicleMessage message;
    message.m_kind = TankVehicle::kTurretStateMessage;
    // A starting value that no resting turret would give, so the zero below must have been written
    // by the tank.
    message.SetFloat(5, 7.0f);
    tank.HandleMessage(message);
    EXPECT_NEAR(message.GetFloat(5), 0.0f, 1e-4f) << "the turret's joint angle, at rest";
}

TEST_F(TankVehicleFixture, TurretStateMessageAnswersTheViewPointFromTheLocator)
{
    TankVehicle tank;
    ASSERT_TRUE(tank.InitialiseBare(&m_dynamics, m_definition));
    VehicleMessage message;
    message.m_kind = TankVehicle::kTurretStateMessage;
    message.SetFloat(5, 7.0f);
    // The message is filled with 7 and 99 first, so a word the tank has answered can be told from
    // one it left alone.
    message.SetWord(6, 99);
    tank.HandleMessage(message);
    // The turret pivot (0, 1.0, -0.2) less the locator (0, 1.9, -0.2).
    EXPECT_NEAR(message.GetFloat(1), 0.0f, 1e-6f);
    EXPECT_NEAR(message.GetFloat(2), -0.9f, 1e-6f);
    EXPECT_NEAR(message.GetFloat(3), 0.0f, 1e-6f);
    EXPECT_EQ(message.GetWord(6), 0u);
    const auto* const turret = static_cast<const VehiclePartRecord*>(tank.GetPart(tank.GetTurretPart()));
    if (turret == nullptr || turret->m_piece == nullptr)
    {
        EXPECT_EQ(message.GetFloat(5), 7.0f) << "without a turret body the angle word is left alone";
    }
}

TEST_F(TankVehicleFixture, FiringSendsAShellFromTheMuzzleAndRecoilsTheTank)
{
    TankVehicle tank;
    ASSERT_TRUE(tank.InitialiseBare(&m_dynamics, m_definition));
    PhysicsBody* const body = m_dynamics.m_body;
    const Vector4 before = body->GetLinearVelocity();
    // The momentum of the tank's bodies (hull, and turret and gun while they hang on it).
    PhysicsBody* bodies[4] = {};
    const int32_t bodyCount = tank.GetPhysicsBodies(bodies, 4);
    // The push of the shot may land on the gun and pass through the joints into turret and hull.
    // Forces within the chain cancel in the sum, so the total momentum shows the whole recoil
    // however it is shared out.
    const auto momentum = [&] {
        Vector4 sum{0.0f, 0.0f, 0.0f, 0.0f};
        for (int32_t i = 0; i < bodyCount; ++i)
        {
            Vector4 velocity;
            bodies[i]->CopyLinearVelocity(velocity);
            sum = sum.Add(velocity.Scale(bodies[i]->GetMass()));
        }
        return sum;
    };
    const Vector4 momentumBefore = momentum();
    TurretInput fire;
    fire.m_fire = 1;
    // The shot and its recoil happen inside this call; the world is not stepped before the
    // momentum is measured again.
    tank.ApplyTurretInput(fire);
    // The recoil: six times the hull's mass back along the shot (straight ahead, +z).
    const Vector4 recoil = momentum().Subtract(momentumBefore);
    // Dividing by the hull's mass turns the impulse into a speed: -6 along z.
    EXPECT_NEAR(recoil.z / body->GetMass(), -6.0f, 0.05f);
    EXPECT_NEAR(recoil.x / body->GetMass(), 0.0f, 0.05f);
    ASSERT_EQ(m_host.m_shells, 1);
    EXPECT_EQ(m_host.m_sound, 13);
    // The gun points ahead (+z) from its pivot at (0, 1.3, 0.7): the muzzle 3 m further on, the
    // tank standing at (0, 1, 0).
    EXPECT_NEAR(m_host.m_position.x, 0.0f, 1e-4f);
    EXPECT_NEAR(m_host.m_position.y, 2.3f, 1e-4f);
    EXPECT_NEAR(m_host.m_position.z, 3.7f, 1e-4f);
    // It leaves from outside the barrel: the shell's first ray from the muzzle meets nothing of the
    // tank (a ray starting on the barrel's end face would count as starting inside it).
    const RayDescriptor ray{nullptr, {m_host.m_position.x, m_host.m_position.y, m_host.m_position.z, 0.0f},
                            {0.0f, 0.0f, 1.0f, 0.0f}, 1.0f, 0xFFFFu};
    RayCastResult shellRay{};
    m_world->RayCast(ray, shellRay, 0, 0.0f, nullptr, nullptr, 0);
    // With no hit there is no body, and the distance stays at 1.
    EXPECT_EQ(shellRay.m_body, nullptr);
    EXPECT_FLOAT_EQ(shellRay.m_distance, 1.0f);
    const auto* const gun = static_cast<const VehiclePartRecord*>(tank.GetPart(tank.GetGunPart()));
    if (gun == nullptr || gun->m_piece == nullptr)
    {
        // Without a gun body the shell and the recoil take the tank's own body: 20 m/s ahead plus
        // what it had, and a push of six times its mass back along the shot.
        EXPECT_NEAR(m_host.m_velocity.z, before.z + 20.0f, 1e-3f);
        const Vector4 after = body->GetLinearVelocity();
        EXPECT_NEAR(after.z - before.z, -6.0f, 1e-3f);
        EXPECT_NEAR(after.x - before.x, 0.0f, 1e-4f);
    }
    // Held, the fire byte does not fire again before the cooldown has run out.
    for (int32_t step = 0; step < 100; ++step)
    {
        tank.ApplyTurretInput(fire);
        tank.Update(0);
    }
    EXPECT_EQ(m_host.m_shells, 1);
}

TEST_F(TankVehicleFixture, TankKeepsItsOwnAnswersForWreckLoosePartsAndHitchPoint)
{
    TankVehicle tank;
    ASSERT_TRUE(tank.InitialiseBare(&m_dynamics, m_definition));
    // Wreck has no effect on a tank: it does not count as wrecked afterwards.
    tank.Wreck();
    EXPECT_FALSE(tank.IsWrecked());
    EXPECT_FALSE(tank.ReleaseLooseParts(0));
    const Vector4 hitch = tank.GetHitchPoint();
    // The hitch point is the origin, with w = 1 as for any point.
    EXPECT_EQ(std::vector<float>({hitch.x, hitch.y, hitch.z, hitch.w}), (std::vector<float>{0, 0, 0, 1}));
    // The tank asked with 1 gives the size that the object it wraps gives when asked with 0.
    EXPECT_EQ(tank.GetSnapshotSize(1).m_size, tank.GetWrapped()->GetSnapshotSize(0).m_size)
        << "the dynamics' snapshot always counts";
}

TEST_F(TankVehicleFixture, AfterTwoStillSecondsTheTurretAndGunLetGoAndAimingHangsThemAgainAtTheirAngles)
{
    TankVehicle tank;
    ASSERT_TRUE(tank.InitialiseBare(&m_dynamics, m_definition));
    // Both angles differ from rest and lie within the joints' travel (0.1 is below the gun's
    // 0.1745), so finding them again later shows that they were remembered.
    SetJointAngle(tank.GetHingedPiece(tank.GetTurretPart()), 0.7f);
    SetJointAngle(tank.GetHingedPiece(tank.GetGunPart()), 0.1f);
    const auto partState = [&tank](int32_t part) { return static_cast<const VehiclePartRecord*>(tank.GetPart(part))->m_state; };

    // The hull stands still (the world is not stepped) and nobody aims.
    for (int32_t step = 0; step < 200; ++step)
        tank.Update(0);
    EXPECT_FALSE(tank.IsTurretStowed()) << "not yet two seconds";
    for (int32_t step = 0; step < 50; ++step)
        tank.Update(0);
    ASSERT_TRUE(tank.IsTurretStowed());
    EXPECT_EQ(tank.GetPhysicsBody(), nullptr) << "no physics held: the vehicle may sleep";
    // Letting go of the bodies is not the same as coming off: the parts go back to intact and not
    // to detached.
    EXPECT_EQ(partState(tank.GetTurretPart()), EPartState_Intact);
    EXPECT_EQ(partState(tank.GetGunPart()), EPartState_Intact) << "the gun stays on the tank";
    tank.Update(0);
    EXPECT_TRUE(tank.IsTurretStowed()) << "it stays so while nothing happens";

    TurretInput aim;
    // Any aiming input wakes the turret. One axis is enough to hang both parts again, the turret
    // included.
    aim.m_pitchRate = 1.0f;
    tank.ApplyTurretInput(aim);
    tank.Update(0);
    EXPECT_FALSE(tank.IsTurretStowed());
    PhysicsBody* const turret = tank.GetHingedPiece(tank.GetTurretPart());
    PhysicsBody* const gun = tank.GetHingedPiece(tank.GetGunPart());
    ASSERT_NE(turret, nullptr);
    ASSERT_NE(gun, nullptr);
    // The angles can be compared exactly, since the world has not been stepped and the motors have
    // had no time to move the joints.
    EXPECT_FLOAT_EQ(GetJointAngle(turret), 0.7f);
    EXPECT_FLOAT_EQ(GetJointAngle(gun), 0.1f);
    EXPECT_NE(tank.GetPhysicsBody(), nullptr);
}

TEST_F(TankVehicleFixture, ClassThirteenGetsTheTankBodyOnlyWhileTheSwitchIsOn)
{
    // The static mapping of class 13 gives a standard vehicle. Only the definition's own answer
    // changes with the switch.
    EXPECT_EQ(VehicleDefinition::BodyTypeOfClass(13), EVehicleObjectType_StandardVehicle);
    AllowTankBody = 1;
    EXPECT_EQ(m_definition->GetBodyType(), EVehicleObjectType_TankBody);
    auto* const made = static_cast<VehicleBody*>(VehiclePoolSet::CreateObjectOfType(EVehicleObjectType_TankBody));
    // The switch is global and is cleared before the ASSERT, which would leave the test at once on
    // failure and keep it on for later tests.
    AllowTankBody = 0;
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<TankVehicle*>(made), nullptr);
    // The object was made by the pool set and goes back through it, not through delete.
    VehiclePoolSet::DeleteObject(made);
    EXPECT_EQ(m_definition->GetBodyType(), EVehicleObjectType_StandardVehicle);

    // A traffic car of the tank's model is a standard vehicle: no turret, no shell.
    StandardVehicle traffic;
    ASSERT_TRUE(traffic.InitialiseBare(&m_dynamics, m_definition));
    TurretInput fire;
    fire.m_fire = 1;
    fire.m_yawRate = 1.0f;
    // Fire and yaw are both set, yet a standard vehicle ignores them although its model has a
    // turret: the body type decides, not the model.
    traffic.ApplyTurretInput(fire);
    EXPECT_EQ(m_host.m_shells, 0);
    VehicleMessage message;
    message.m_kind = TankVehicle::kTurretStateMessage;
    message.SetWord(6, 99);
    traffic.HandleMessage(message);
    // The 99 put in beforehand is still there, so the message went unanswered.
    EXPECT_EQ(message.GetWord(6), 99u) << "no turret state to answer";
}
