/*
 * Checks the cameras that ride with a vehicle: the chase distances taken from its anchor, the
 * look-around turn, the chase camera's raise and roof probe, and the bonnet view. The fixture puts
 * a player in a car and installs a look environment and a controls factory, both global, so they
 * must be in place before a camera is attached and removed afterwards. Tests then change the fake
 * world, the car's velocity or the stick between updates and read the matrix, the view or the
 * getters. Several of the expected values depend on the number of updates made, so adding one
 * changes them.
 */
#include "control/camera/modes/AnchorFollower.h"
#include "control/camera/modes/BonnetCamera.h"
#include "control/camera/modes/CameraViewParameters.h"
#include "control/camera/modes/ChaseCamera.h"
#include "control/camera/modes/LookAroundInput.h"
#include "core/maths/MathsConstants.h"
#include "tests/control/camera/CameraModeFakes.h"
#include "tests/vehicles/bodies/StandardVehicleTestDynamics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// One anchor offset from the vehicle, with the distance and height the follower should draw from
// it.
struct AnchorCase
{
    const char* m_name;
    Vector4 m_anchor;
    float m_distance;
    float m_height;
};

// Needs no world or player, since the parameters are computed from the vehicle alone.
class ChaseAnchorTest : public testing::TestWithParam<AnchorCase>
{
};

/// Look controls a test deflects.
class VehicleTestLookControls final : public CameraLookControls
{
public:
    float GetLookLeftRight() const override { return m_leftRight; }
    float GetLookForwardBack() const override { return m_forwardBack; }
    float m_leftRight = 0.0f;
    float m_forwardBack = 0.0f;
};

/// The controls the cameras make while a test runs (the test deflects them).
VehicleTestLookControls* s_vehicleTestControls = nullptr;

/// Hands out proxies of the test's controls.
class VehicleTestControlsProxy final : public CameraLookControls
{
public:
    // Reads through the pointer at each call, so a stick moved after the camera was made is still
    // seen. A fixture must be alive, as the pointer is null otherwise.
    float GetLookLeftRight() const override { return s_vehicleTestControls->m_leftRight; }
    float GetLookForwardBack() const override { return s_vehicleTestControls->m_forwardBack; }
};

/// A seated player in a car at the origin heading along +z.
class VehicleCameraTest : public testing::Test
{
protected:
    // Seats the player and installs the overrides before a test body can make a camera.
    VehicleCameraTest()
    {
        m_vehicle.Place(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
        m_character.m_vehicle = &m_vehicle;
        LookAroundEnvironment::SetOverride(&m_environment);
        s_vehicleTestControls = &m_controls;
        // The unary plus turns the lambda into a plain function pointer. That rules out a capture,
        // which is why the proxies reach m_controls through a file-level pointer. Handing out new
        // proxies keeps m_controls itself with the fixture.
        SetCameraLookControlsFactory(+[](int32_t) -> CameraLookControls* { return new VehicleTestControlsProxy(); });
    }
    // Runs before the members are destroyed, so no global is left pointing at m_environment or
    // m_controls.
    ~VehicleCameraTest() override
    {
        SetCameraLookControlsFactory(nullptr);
        s_vehicleTestControls = nullptr;
        LookAroundEnvironment::SetOverride(nullptr);
    }

    CameraFakeWorldScope m_scope;
    CameraFakeVehicle m_vehicle;
    CameraFakeCharacter m_character;
    LookAroundEnvironment m_environment;
    VehicleTestLookControls m_controls;
};
} // namespace

// The distance is the anchor's length, as in sqrt(3 * 3 + 4 * 4) = 5, and the height its y. If
// either is out of range both are replaced, by 100 and 50: (0, 60, -70) is 92 long, within the
// limit, yet its height of 60 discards the distance too.
TEST_P(ChaseAnchorTest, GivesTheAnchorsDistanceAndHeightOrOneHundredAndFiftyOutsideTheLimits)
{
    CameraFakeVehicle vehicle;
    vehicle.SetChaseAnchor(GetParam().m_anchor);
    const AnchorFollower::Parameters parameters = AnchorFollower::ComputeParameters(vehicle, 17);
    EXPECT_NEAR(parameters.m_distance, GetParam().m_distance, 1e-4f);
    EXPECT_NEAR(parameters.m_height, GetParam().m_height, 1e-4f);
    // These two do not depend on the anchor and hold in the fallback cases as well.
    EXPECT_FLOAT_EQ(parameters.m_third, 1.2f);
    EXPECT_FLOAT_EQ(parameters.m_fieldOfView, 0.9f);
}

INSTANTIATE_TEST_SUITE_P(
    Anchors, ChaseAnchorTest,
    testing::Values(AnchorCase{"BehindAndAbove", Vector4{0.0f, 3.0f, -4.0f, 0.0f}, 5.0f, 3.0f},
                    AnchorCase{"BeyondOneHundred", Vector4{0.0f, 10.0f, -120.0f, 0.0f}, 100.0f, 50.0f},
                    AnchorCase{"AboveFifty", Vector4{0.0f, 60.0f, -70.0f, 0.0f}, 100.0f, 50.0f},
                    AnchorCase{"BelowTheCar", Vector4{0.0f, -1.0f, -6.0f, 0.0f}, 100.0f, 50.0f},
                    AnchorCase{"NearerThanHalfAMetre", Vector4{0.0f, 0.1f, -0.2f, 0.0f}, 100.0f, 50.0f}),
    [](const testing::TestParamInfo<AnchorCase>& anchorCase) { return std::string(anchorCase.param.m_name); });

// Each update covers 5.2 % of the angle still to go, so the steps shrink as the view nears its
// target.
TEST_F(VehicleCameraTest, ALookTurnOverOneHundredThirtyFiveDegreesSnapsAndSmallerOnesEaseByFivePointTwoPercent)
{
    m_environment.m_lookLeftBound = true;
    VehicleTestLookControls controls;
    LookAroundInput look;
    look.Start(&controls);

    controls.m_leftRight = -1.0f;   // a quarter turn
    look.Update(&controls, false);
    EXPECT_FALSE(look.HasSnapped());
    // From 0 toward a quarter turn: 0.052 * 1.5708 = 0.0817.
    EXPECT_NEAR(look.GetYaw(), 0.052f * kHalfPi, 1e-5f);
    const float first = look.GetYaw();
    look.Update(&controls, false);
    // The second step works on what is left: 0.052 * (1.5708 - 0.0817) = 0.0774.
    EXPECT_NEAR(look.GetYaw() - first, 0.052f * (kHalfPi - first), 1e-5f);

    controls.m_leftRight = 0.0f;
    // The yaw is now about 0.16, so the half turn lies some 171 degrees away, beyond the 135 that
    // are eased.
    controls.m_forwardBack = 1.0f;   // looking back: a half turn away
    look.Update(&controls, false);
    EXPECT_TRUE(look.HasSnapped());
    // Plus and minus half a turn are the same direction, so the sign is left open.
    EXPECT_NEAR(std::fabs(look.GetYaw()), kPi, 1e-5f);
}

TEST_F(VehicleCameraTest, EachLookDirectionTurnsTheViewThatWay)
{
    m_environment.m_lookLeftBound = true;
    struct LookCase
    {
        const char* m_name;
        float m_leftRight;
        float m_forwardBack;
        float m_yaw;
    };
    // Positive yaw is to the left. Deflections combine: back and right gives the direction midway
    // between them, 135 degrees to the right.
    static constexpr LookCase kCases[] = {
        {"no look", 0.0f, 0.0f, 0.0f},
        {"forward", 0.0f, -1.0f, 0.0f},
        {"back", 0.0f, 1.0f, kPi},
        {"right", 1.0f, 0.0f, -kHalfPi},
        {"left", -1.0f, 0.0f, kHalfPi},
        {"back and right", 1.0f, 1.0f, -0.75f * kPi},
    };
    for (const LookCase& look : kCases)
    {
        VehicleTestLookControls controls;
        controls.m_leftRight = look.m_leftRight;
        controls.m_forwardBack = look.m_forwardBack;
        LookAroundInput input;
        // GetTarget gives the goal without easing, so no updates are needed. Wrapping the
        // difference makes a goal of -pi match an expected +pi.
        EXPECT_NEAR(LookAroundInput::Wrap(input.GetTarget(&controls, m_environment, false) - look.m_yaw), 0.0f, 1e-5f)
            << look.m_name;
    }
}

TEST_F(VehicleCameraTest, TheChaseCameraStaysBehindTheCarAtItsDistanceAndProbesTheRoofEveryTenthUpdate)
{
    m_vehicle.SetChaseAnchor(Vector4{0.0f, 2.0f, -6.0f, 0.0f});
    ChaseCamera camera;
    camera.Attach(&m_character, -1, 0.0f);
    // Cleared after Attach, so that just the rays of the counted updates remain: 30 updates at one
    // probe in ten give 3.
    m_scope.m_world.m_upRays = 0;
    for (int step = 0; step < 30; ++step)
        camera.Update();
    EXPECT_EQ(m_scope.m_world.m_upRays, 3);
    EXPECT_TRUE(camera.IsUnderSky());
    Matrix44 matrix;
    camera.GetMatrix(matrix);
    EXPECT_LT(matrix.m_rows[3].z, 0.0f) << "behind the car";
    // The point the distance is measured from, 1.2 above the car's origin.
    const Vector4 lookPoint{0.0f, 1.2f, 0.0f, 1.0f};
    EXPECT_LE(matrix.m_rows[3].Subtract(lookPoint).Length3(), camera.GetChaseDistance() + 1e-3f);

    // Under a roof the raise falls to nothing.
    m_scope.m_world.m_walls.push_back(CameraFakeWorld::Wall{Vector4{0.0f, 4.0f, 0.0f, 1.0f},
                                                            Vector4{0.0f, -1.0f, 0.0f, 0.0f}, true, nullptr});
    // Ten updates contain a probe wherever the count stood, so the roof is sure to be noticed.
    for (int step = 0; step < 10; ++step)
        camera.Update();
    EXPECT_FALSE(camera.IsUnderSky());
    EXPECT_FLOAT_EQ(camera.GetHeightTarget(), 0.0f);
}

// Raises the camera in the open first, then puts a roof over it and follows how the raise fades.
TEST_F(VehicleCameraTest, UnderARoofTheDropRaiseDecaysByOneHundredTwentiethOfItselfEachStep)
{
    // Driving fast toward a sloping drop 3 m below raises the camera toward its 1 m limit.
    StandardVehicleTestDynamics dynamics;
    dynamics.m_compressions[0] = 0.5f;
    // The dynamics object is local to this test while the vehicle belongs to the fixture, hence
    // the reset to null at the end.
    m_vehicle.m_dynamics = &dynamics;
    m_vehicle.m_velocity = Vector4{0.0f, 0.0f, 20.0f, 0.0f};
    m_scope.m_world.m_hasGround = true;
    m_scope.m_world.m_groundHeight = -3.0f;
    // A unit normal (0.81 + 0.19 = 1) leaning toward +z, so the ground falls away in the direction
    // of travel.
    m_scope.m_world.m_groundNormal = Vector4{0.0f, 0.9f, 0.43588989f, 0.0f};
    ChaseCamera camera;
    camera.Attach(&m_character, -1, 0.0f);
    for (int step = 0; step < 60; ++step)
        camera.Update();
    ASSERT_FLOAT_EQ(camera.GetHeightTarget(), 1.0f);
    ASSERT_GT(camera.GetHeight(), 0.3f);

    m_scope.m_world.m_walls.push_back(CameraFakeWorld::Wall{Vector4{0.0f, 4.0f, 0.0f, 1.0f},
                                                            Vector4{0.0f, -1.0f, 0.0f, 0.0f}, true, nullptr});
    // Stops at the very update whose probe finds the roof, so the height read next is the start of
    // the decay being measured.
    for (int step = 0; step < 10 && camera.IsUnderSky(); ++step)
        camera.Update();
    ASSERT_FALSE(camera.IsUnderSky());
    const float raised = camera.GetHeight();
    camera.Update();
    EXPECT_NEAR(camera.GetHeight(), raised * (119.0f / 120.0f), 1e-6f);
    // Starts at 1 because one decaying update has already been made; 120 in total leave
    // (119/120)^120 = 0.366 of the raise.
    for (int step = 1; step < 120; ++step)
        camera.Update();
    // Not gone within a second: about 37 % of the raise is left after 120 steps.
    EXPECT_NEAR(camera.GetHeight() / raised, std::pow(119.0f / 120.0f, 120.0f), 1e-4f);
    EXPECT_GT(camera.GetHeight(), 0.3f * raised);
    m_vehicle.m_dynamics = nullptr;
}

TEST_F(VehicleCameraTest, ASpeedAboveThirteenPointFourWidensTheChaseDistance)
{
    ChaseCamera camera;
    camera.Attach(&m_character, -1, 0.0f);
    // An update at rest gives the base distance that the fast one is compared with.
    camera.Update();
    const float still = camera.GetChaseDistance();
    m_vehicle.m_velocity = Vector4{0.0f, 0.0f, 40.0f, 0.0f};
    camera.Update();
    // At speed 40 this is 0.0203 * 26.6 = 0.541: the distance grows by 0.13 * 0.541, about 7 %,
    // and the field of view by 0.135. One update is enough for the full effect.
    const float factor = 0.020333469f * (40.0f - 13.4f);
    EXPECT_NEAR(camera.GetChaseDistance(), still * (1.0f + 0.13f * factor), 1e-3f);
    CameraViewParameters view;
    camera.ApplyToView(view);
    EXPECT_NEAR(view.m_fieldOfView, CameraViewParameters::kDefaultFieldOfView + 0.25f * factor, 1e-5f);
}

TEST_F(VehicleCameraTest, TheBonnetCameraLooksForwardAndCutsWhenItTurnsToLookBack)
{
    m_environment.m_lookLeftBound = true;
    BonnetCamera camera;
    camera.Setup(&m_vehicle, 0);
    Matrix44 matrix;
    camera.GetMatrix(matrix);
    EXPECT_NEAR(matrix.m_rows[2].z, -1.0f, 1e-5f) << "the back row points behind: the view is forward";
    CameraViewParameters view;
    camera.ApplyToView(view);
    // The cast selects the vehicle's DrawModeHolder part, whose address is what the view stores.
    EXPECT_EQ(view.m_drawModes[2].m_holder, static_cast<DrawModeHolder*>(&m_vehicle));
    EXPECT_EQ(view.m_drawModes[2].m_drawMode, BonnetCamera::kVehicleDrawMode);
    EXPECT_FALSE(camera.IsLookingBack());

    // An update looking ahead comes first, so the previous matrix is a forward one that the cut
    // has to replace.
    camera.Update();
    m_controls.m_forwardBack = 1.0f;   // the stick looks back, half round: it snaps there
    camera.Update();
    EXPECT_TRUE(camera.IsLookingBack());
    camera.GetMatrix(matrix);
    EXPECT_NEAR(matrix.m_rows[2].z, 1.0f, 1e-5f) << "the view is backward";
    // With the previous matrix equal to the new one, a blend between them shows no sweep through
    // half a turn.
    EXPECT_TRUE(camera.GetPreviousMatrix().m_rows[2].NearlyEqual(matrix.m_rows[2])) << "cut: nothing to blend";
}
