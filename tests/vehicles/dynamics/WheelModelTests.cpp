/*
 * Checks the wheel model one wheel at a time: a probe places the ground, then ComputeWheelForce
 * turns it into compression, contact counts, skid and forces on the car context. Most tests fill
 * the probe by hand to isolate the force step, while others let ProbeWheels fill it from samples,
 * a physics world or the held contact. Forces and touching counts add up in the context from call
 * to call, so a test that computes twice clears what it wants to measure afresh. The surface
 * table, slip curve and bump noise are also tested on their own, without a car.
 */
#include "vehicles/dynamics/WheelModel.h"

#include "core/maths/QuickRandom.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/support/physics/CollisionTestBodies.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/VehicleDefaultHandling.h"
#include "vehicles/dynamics/SurfaceTable.h"

#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorldHooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr int32_t kWheelFrontSlot = 0;
constexpr int32_t kWheelRearSlot = 1;
// Both flags are needed for a wheel that carries the car: one that is only present still counts as
// touching but adds no force.
constexpr uint32_t kWheelRoleFlags = EWheelFlag_Present | EWheelFlag_LoadBearing;

/// A car context with its own handling block and wheel records, level and at rest at the origin,
/// with the default handling and no ride offset.
class WheelModelFixture : public testing::Test
{
protected:
    // The handling block is the fixture's own copy, so tests may change its floats freely. The
    // grips are copied out here: setting float 9 or 27 later changes the block but leaves
    // m_frontGrip and m_rearGrip as they were.
    WheelModelFixture()
    {
        m_handling = VehicleDefaultHandling();
        m_handling.SetFloat(4, 0.0f);
        m_car.m_handling = &m_handling;
        m_car.m_mass = m_handling.GetFloat(0);
        m_car.m_frontShare = 0.25f;
        m_car.m_rearShare = 0.25f;
        m_car.m_frontGrip = m_handling.GetFloat(9);
        m_car.m_rearGrip = m_handling.GetFloat(27);
        m_car.m_loadBearingWheels = 4;
        m_car.m_physicsLevel = 1;
    }

    /// Puts a present, load-bearing wheel into the slot.
    WheelState& AddWheel(int32_t slot, uint32_t extraFlags = 0)
    {
        // Clears everything left from an earlier call, so a test can add the same slot again for a
        // fresh wheel. The probe of the slot is not touched and stays valid for the next
        // computation.
        m_wheels[slot] = WheelState{};
        m_wheels[slot].m_flags = kWheelRoleFlags | extraFlags;
        m_car.m_wheels[slot] = &m_wheels[slot];
        return m_wheels[slot];
    }

    /// A probe result for the slot: rest point 1 above the origin, the ground `below` under it.
    void PlaceWheelProbe(int32_t slot, float below, const Vector4& normal = {0.0f, 1.0f, 0.0f, 0.0f},
                         int32_t surface = 0)
    {
        // A negative `below` raises the ground above the rest point and compresses the wheel: -0.1
        // puts the ground at y = 1.1, which gives a compression of 0.1. The body is not set here,
        // so a test that needs one sets it afterwards.
        WheelProbe& probe = m_car.m_probes[slot];
        probe.m_probed = true;
        probe.m_start = {0.0f, 1.5f, 0.0f, 1.0f};
        probe.m_restPoint = {0.0f, 1.0f, 0.0f, 1.0f};
        probe.m_groundPoint = {0.0f, 1.0f - below, 0.0f, 1.0f};
        probe.m_normal = normal;
        probe.m_surface = surface;
    }

    /// The car turned upside down (about its forward axis).
    void TurnCarOver()
    {
        // Negating the right and up rows together is a half turn; negating only one would mirror
        // the car instead.
        m_car.m_transform.m_rows[0] = {-1.0f, 0.0f, 0.0f, 0.0f};
        m_car.m_transform.m_rows[1] = {0.0f, -1.0f, 0.0f, 0.0f};
    }

    // The context points into the handling block and the wheel records, so all three live together
    // in the fixture.
    HandlingBlock m_handling{};
    WheelState m_wheels[CarWheelContext::kWheelSlots];
    CarWheelContext m_car;
};

// --- Compression ------------------------------------------------------------------------------

struct WheelCompressionCase
{
    // Becomes part of the test's name, so it must be unique within the suite and hold only
    // letters, digits and underscores.
    std::string m_name;
    /// Ground distance below the rest point (negative: above it).
    float m_below;
    // Compared exactly. 1e-20 stands for a wheel that touches without being pressed, and 0 for one
    // out of contact.
    float m_compression;
    int32_t m_touching;
};

class WheelCompression : public WheelModelFixture, public testing::WithParamInterface<WheelCompressionCase>
{
};

TEST_P(WheelCompression, FollowsTheGroundUnderTheRestPoint)
{
    const WheelCompressionCase& c = GetParam();
    AddWheel(kWheelRearSlot);
    // Through the sample kind of the probe: height 0 is the rest point.
    WheelGroundSamples samples;
    // Heights grow upwards while m_below grows downwards, hence the sign: ground 0.2 below the
    // rest point is a height of -0.2.
    samples.m_heights[kWheelRearSlot] = -c.m_below;
    samples.m_normals[kWheelRearSlot] = {0.0f, 1.0f, 0.0f, 0.0f};
    samples.m_surfaces[kWheelRearSlot] = 0;
    // With samples given, the probe needs no physics world, and the context has none here.
    ProbeWheels(m_car, &samples, false);
    ComputeWheelForce(m_car, kWheelRearSlot);

    EXPECT_EQ(m_wheels[kWheelRearSlot].m_compression, c.m_compression);
    EXPECT_EQ(m_car.m_touchingWheels, c.m_touching);
    // The limit lies between the 1e-20 of bare contact and a real compression, so a wheel that
    // only just touches must count as touching yet push with nothing.
    if (c.m_compression < 1e-10f)
        EXPECT_NEAR(m_car.m_force.y, 0.0f, 1e-6f) << "no spring force";
    else
        EXPECT_GT(m_car.m_force.y, 1.0f);
}

// The cases bracket both ends of the range. Contact is lost somewhere between 0.29 and 0.35 below
// the rest point, and ground 2.0 above it is held to the full travel of 0.3.
INSTANTIATE_TEST_SUITE_P(
    Depths, WheelCompression,
    testing::Values(WheelCompressionCase{"JustBelowRest", 0.2f, 1e-20f, 1},
                    WheelCompressionCase{"AtTheReach", 0.29f, 1e-20f, 1},
                    WheelCompressionCase{"BeyondTheReach", 0.35f, 0.0f, 0},
                    WheelCompressionCase{"Compressed", -0.125f, 0.125f, 1},
                    WheelCompressionCase{"PastTheTravel", -2.0f, 0.3f, 1}),
    [](const auto& entry) { return entry.param.m_name; });

TEST_F(WheelModelFixture, AWheelLeavingTheGroundKeepsContactForOneSubStep)
{
    WheelState& wheel = AddWheel(kWheelRearSlot);
    // Stands in for the previous sub-step's result. The ground is then put 1.0 below the rest
    // point, far out of reach, so only this old value can make the wheel count.
    wheel.m_compression = 0.1f;
    PlaceWheelProbe(kWheelRearSlot, 1.0f);
    ComputeWheelForce(m_car, kWheelRearSlot);
    EXPECT_EQ(m_car.m_touchingWheels, 1) << "the previous compression still counts";
    EXPECT_EQ(wheel.m_compression, 0.0f);
    // The count is not cleared between the calls, so staying at 1 means the second call added
    // nothing; a wheel still in contact would have made it 2.
    ComputeWheelForce(m_car, kWheelRearSlot);
    EXPECT_EQ(m_car.m_touchingWheels, 1) << "now out of contact";
}

// --- Probes in the physics world ----------------------------------------------------------------

void WheelTestGroundAtZero(const Vector4& /*point*/, GroundSample& out)
{
    // Flat ground at height 0 everywhere. Surface 5 differs from the -1 of a miss, so a test can
    // tell that the value came from here.
    out.m_normal = {0.0f, 1.0f, 0.0f, 0.0f};
    out.m_height = 0.0f;
    out.m_surface = 5;
}

TEST_F(WheelModelFixture, AProbeThatMissesPutsTheGroundThreeBelowTheStart)
{
    ScopedPhysicsWorld world;
    m_car.m_world = world.Get();
    // The wheel record is all defaults, so the probe starts 0.5 above the car's origin, at 10.5.
    // The world is empty, and the miss puts the ground at 7.5.
    m_car.m_transform.m_rows[3] = {0.0f, 10.0f, 0.0f, 1.0f};
    AddWheel(kWheelFrontSlot);
    ProbeWheels(m_car, nullptr, false);

    const WheelProbe& probe = m_car.m_probes[kWheelFrontSlot];
    ASSERT_TRUE(probe.m_probed);
    EXPECT_FLOAT_EQ(probe.m_start.y, 10.5f);
    EXPECT_FLOAT_EQ(probe.m_groundPoint.y, 10.5f - 3.0f);
    EXPECT_EQ(probe.m_surface, -1);
    EXPECT_EQ(probe.m_body, nullptr);
    EXPECT_FLOAT_EQ(probe.m_normal.y, 1.0f);
    ComputeWheelForce(m_car, kWheelFrontSlot);
    EXPECT_EQ(m_car.m_touchingWheels, 0);
    EXPECT_EQ(m_wheels[kWheelFrontSlot].m_surface, -1);
}

TEST_F(WheelModelFixture, AProbeFindsTheGroundWithItsSurface)
{
    ScopedPhysicsWorld world;
    world->SetGroundCallback(&WheelTestGroundAtZero);
    m_car.m_world = world.Get();
    // Sinking the car by 0.1 puts the rest point at -0.1 with the ground at 0, which gives the
    // compression of 0.1 expected below. The probe still starts above the ground, at 0.4.
    m_car.m_transform.m_rows[3] = {0.0f, -0.1f, 0.0f, 1.0f};
    AddWheel(kWheelFrontSlot);
    AddWheel(kWheelRearSlot, EWheelFlag_Lost);
    ProbeWheels(m_car, nullptr, false);

    const WheelProbe& probe = m_car.m_probes[kWheelFrontSlot];
    EXPECT_NEAR(probe.m_groundPoint.y, 0.0f, 1e-4f);
    EXPECT_EQ(probe.m_surface, 5);
    EXPECT_FALSE(m_car.m_probes[kWheelRearSlot].m_probed) << "a lost wheel is not probed";
    ComputeWheelForce(m_car, kWheelFrontSlot);
    EXPECT_NEAR(m_wheels[kWheelFrontSlot].m_compression, 0.1f, 1e-4f);
    EXPECT_EQ(m_wheels[kWheelFrontSlot].m_surface, 5);
    EXPECT_GT(m_car.m_force.y, 0.0f);
}

TEST_F(WheelModelFixture, HeldContactsReuseTheStoredPlane)
{
    WheelState& wheel = AddWheel(kWheelFrontSlot);
    // Any compression above zero marks the contact as held; without it the stored surface and
    // matrix are ignored, as the second half of the test shows.
    wheel.m_compression = 0.05f;
    wheel.m_surface = 21;
    wheel.m_matrix.m_rows[2] = {0.0f, -1.0f, 0.0f, 0.0f};
    // Row 3 is a point on the stored plane. The plane is level, so the ground comes out at -0.25
    // although the point lies away from the car in x and z.
    wheel.m_matrix.m_rows[3] = {3.0f, -0.25f, 4.0f, 1.0f};
    ProbeWheels(m_car, nullptr, true);
    const WheelProbe& probe = m_car.m_probes[kWheelFrontSlot];
    EXPECT_FLOAT_EQ(probe.m_groundPoint.y, -0.25f);
    EXPECT_EQ(probe.m_surface, 21);

    wheel.m_compression = 0.0f;
    ProbeWheels(m_car, nullptr, true);
    EXPECT_EQ(m_car.m_probes[kWheelFrontSlot].m_surface, -1) << "out of contact it is as a miss";
}

// --- Surfaces -----------------------------------------------------------------------------------

TEST(WheelSurfaceTable, GripFactorIsNeverZero)
{
    // The factor is grip x 0.98876953 + 0.12207031, so a surface with no grip still keeps the
    // added part. A grip of 1 gives 1.1108398.
    EXPECT_EQ(SurfaceTable::GetGrip(17), 0.0f);
    EXPECT_EQ(SurfaceGripFactor(17), 0.12207031f);
    EXPECT_FLOAT_EQ(SurfaceGripFactor(0), 0.98876953f + 0.12207031f);
    EXPECT_FLOAT_EQ(SurfaceGripFactor(-1), 0.98876953f + 0.12207031f) << "no surface grips as 1";
}

TEST(WheelSurfaceTable, TheSecondHalfRepeatsTheFirst)
{
    // Ids 0 to 71 are valid, and id + 36 must answer as id does. Outside that range Find returns
    // null and the bump reads as 0.
    for (int32_t id = 0; id < 36; ++id)
    {
        EXPECT_EQ(SurfaceTable::GetGrip(id + 36), SurfaceTable::GetGrip(id)) << id;
        EXPECT_EQ(SurfaceTable::GetBump(id + 36), SurfaceTable::GetBump(id)) << id;
    }
    EXPECT_EQ(SurfaceTable::GetGrip(34), 1.15f);
    EXPECT_EQ(SurfaceTable::GetBump(28), 0.25f);
    EXPECT_EQ(SurfaceTable::Find(72), nullptr);
    EXPECT_EQ(SurfaceTable::Find(-1), nullptr);
    EXPECT_EQ(SurfaceTable::GetBump(72), 0.0f);
    EXPECT_EQ(SurfaceTable::GetDriveFactor(2), 0.75f);
    EXPECT_EQ(SurfaceTable::GetDriveFactor(31), 0.5f);
    EXPECT_EQ(SurfaceTable::GetDriveFactor(30), 1.0f);
}

// --- Tyre forces --------------------------------------------------------------------------------

TEST_F(WheelModelFixture, ALockedWheelResistsSlidingInEveryDirection)
{
    for (int32_t step = 0; step < 8; ++step)
    {
        // An eighth of a full turn per step, so the slide runs through every 45 degrees at 3 m/s.
        const float angle = float(step) * 0.7853982f;
        const Vector4 slide{std::sin(angle) * 3.0f, 0.0f, std::cos(angle) * 3.0f, 0.0f};
        // Forces are added to the context, so without clearing them the earlier slide directions
        // would leak into this one.
        m_car.m_force = {0.0f, 0.0f, 0.0f, 0.0f};
        m_car.m_angular = {0.0f, 0.0f, 0.0f, 0.0f};
        m_car.m_velocity = slide;
        m_car.m_bodySpeed = 3.0f;
        AddWheel(kWheelRearSlot, EWheelFlag_Locked).m_compression = 0.1f;
        PlaceWheelProbe(kWheelRearSlot, -0.1f);
        ComputeWheelForce(m_car, kWheelRearSlot);
        const Vector4 horizontal{m_car.m_force.x, 0.0f, m_car.m_force.z, 0.0f};
        // Dividing by the slide's length of 3 leaves the force along the slide. Being below -1, it
        // must oppose the motion clearly and not merely by a rounding error.
        EXPECT_LT(horizontal.Dot3(slide) / 3.0f, -1.0f) << "slide direction " << step;
    }

    // Rolling freely along its heading, an unlocked wheel does not brake at all sideways.
    m_car.m_force = {0.0f, 0.0f, 0.0f, 0.0f};
    m_car.m_velocity = {0.0f, 0.0f, 3.0f, 0.0f};
    // Adding the wheel again drops the locked flag set in the loop.
    AddWheel(kWheelRearSlot).m_compression = 0.1f;
    PlaceWheelProbe(kWheelRearSlot, -0.1f);
    ComputeWheelForce(m_car, kWheelRearSlot);
    EXPECT_NEAR(m_car.m_force.x, 0.0f, 1e-3f);
}

// The traction goes into handling float 9, and the skid is what the front wheel must then report.
struct WheelSlipCase
{
    std::string m_name;
    float m_traction;
    float m_skid;
};

class WheelSlip : public WheelModelFixture, public testing::WithParamInterface<WheelSlipCase>
{
};

TEST_P(WheelSlip, SkidGrowsWithTheSlipRatio)
{
    // A front wheel sliding sideways at 1 m/s on the fast branch of the slip curve with no falloff:
    // q = 0.34765625 and the lateral force 0.34765625.
    m_handling.SetFloat(6, 0.5f);
    // Float 6 is the speed at which the curve changes branch. At 0.5 it puts the slide of 1 m/s on
    // the fast side, where a zero float 8 removes the falloff.
    m_handling.SetFloat(8, 0.0f);
    m_handling.SetFloat(10, 1.0f);
    m_handling.SetFloat(9, GetParam().m_traction);
    m_car.m_velocity = {1.0f, 0.0f, 0.0f, 0.0f};
    m_car.m_bodySpeed = 1.0f;
    AddWheel(kWheelFrontSlot).m_compression = 0.1f;
    PlaceWheelProbe(kWheelFrontSlot, -0.1f);
    ComputeWheelForce(m_car, kWheelFrontSlot);
    const WheelState& wheel = m_wheels[kWheelFrontSlot];
    // The skid is (ratio - 1) / 7 held between 0 and 1: a ratio of 2 gives 1 / 7 = 0.14285715 and
    // a ratio of 8 just reaches 1. With no traction there is no ratio to form, and the skid must
    // be full.
    EXPECT_EQ(wheel.m_skid, GetParam().m_skid);
    EXPECT_TRUE(std::isfinite(wheel.m_slipRatio));
    EXPECT_TRUE(std::isfinite(m_car.m_force.x) && std::isfinite(m_car.m_force.y) && std::isfinite(m_car.m_force.z));
}

INSTANTIATE_TEST_SUITE_P(
    Ratios, WheelSlip,
    testing::Values(WheelSlipCase{"RatioEight", 0.34765625f / 8.0f, 1.0f},
                    WheelSlipCase{"RatioOne", 0.34765625f, 0.0f},
                    WheelSlipCase{"RatioTwo", 0.34765625f / 2.0f, 0.14285715f},
                    WheelSlipCase{"NoTraction", 0.0f, 1.0f}),
    [](const auto& entry) { return entry.param.m_name; });

TEST_F(WheelModelFixture, ARearWheelWithoutTractionStaysFinite)
{
    m_handling.SetFloat(27, 0.0f);
    m_car.m_velocity = {2.0f, 0.0f, 5.0f, 0.0f};
    // The body speed is stored beside the velocity and not derived from it, so each test that sets
    // a velocity must keep the two in step.
    m_car.m_bodySpeed = m_car.m_velocity.Length3();
    m_car.m_driveDemand = 500.0f;
    AddWheel(kWheelRearSlot).m_compression = 0.1f;
    PlaceWheelProbe(kWheelRearSlot, -0.1f);
    ComputeWheelForce(m_car, kWheelRearSlot);
    EXPECT_EQ(m_wheels[kWheelRearSlot].m_skid, 1.0f);
    EXPECT_TRUE(std::isfinite(m_car.m_force.Length3()));
    EXPECT_TRUE(std::isfinite(m_car.m_angular.Length3()));
}

TEST_F(WheelModelFixture, ACarOnItsRoofGetsNoWheelForce)
{
    m_car.m_velocity = {1.0f, 0.0f, 4.0f, 0.0f};
    m_car.m_bodySpeed = m_car.m_velocity.Length3();
    m_car.m_driveDemand = 300.0f;
    // The upright run is the control: the same speed, demand and compression must push, or the
    // zero force further down would prove nothing.
    AddWheel(kWheelRearSlot).m_compression = 0.1f;
    PlaceWheelProbe(kWheelRearSlot, -0.1f);
    ComputeWheelForce(m_car, kWheelRearSlot);
    ASSERT_GT(m_car.m_force.Length3(), 1.0f) << "upright the wheel pushes";

    m_car.m_force = {0.0f, 0.0f, 0.0f, 0.0f};
    m_car.m_angular = {0.0f, 0.0f, 0.0f, 0.0f};
    TurnCarOver();
    AddWheel(kWheelRearSlot).m_compression = 0.1f;
    // The ground above the upturned wheel, as a probe along the car's down axis finds it.
    PlaceWheelProbe(kWheelRearSlot, 0.1f);
    // With the car's down axis now pointing to +y, ground at 0.9 lies on the car's upper side of
    // the rest point at 1.0. The wheel is therefore compressed, and the zero force comes from the
    // car's attitude and not from lost contact.
    ComputeWheelForce(m_car, kWheelRearSlot);
    EXPECT_GT(m_wheels[kWheelRearSlot].m_compression, 0.0f);
    EXPECT_EQ(m_car.m_force.Length3(), 0.0f);
    EXPECT_EQ(m_car.m_angular.Length3(), 0.0f);
}

TEST_F(WheelModelFixture, WithoutLoadBearingWheelsThereIsNoScrubDrag)
{
    m_car.m_loadBearingWheels = 0;
    m_car.m_velocity = {0.5f, 0.0f, 2.0f, 0.0f};
    m_car.m_bodySpeed = m_car.m_velocity.Length3();
    // AddWheel always sets the load-bearing flag, so the flags are overwritten afterwards.
    AddWheel(kWheelRearSlot, 0).m_flags = EWheelFlag_Present;
    m_wheels[kWheelRearSlot].m_compression = 0.1f;
    PlaceWheelProbe(kWheelRearSlot, -0.1f);
    ComputeWheelForce(m_car, kWheelRearSlot);
    // The force split must stay finite even with a load-bearing count of zero.
    EXPECT_TRUE(std::isfinite(m_wheels[kWheelRearSlot].m_anchor.Length3()));
    EXPECT_EQ(m_car.m_force.Length3(), 0.0f) << "a wheel that is not load-bearing adds nothing";
    EXPECT_EQ(m_car.m_touchingWheels, 1);
    EXPECT_EQ(m_car.m_drivenWheelsOnGround, 0);
}

TEST_F(WheelModelFixture, DrivePushesAlongTheHeadingAndBrakingAgainstTheTravel)
{
    m_car.m_driveDemand = 500.0f;
    AddWheel(kWheelRearSlot).m_compression = 0.1f;
    PlaceWheelProbe(kWheelRearSlot, -0.1f);
    ComputeWheelForce(m_car, kWheelRearSlot);
    EXPECT_GT(m_car.m_force.z, 400.0f);
    EXPECT_NEAR(m_car.m_force.x, 0.0f, 1e-3f);

    // Half the drive while the box shifts.
    m_car.m_force = {0.0f, 0.0f, 0.0f, 0.0f};
    m_car.m_gearboxDriveFactor = 0.5f;
    // 1.1108398 is the grip factor of surface 0, which makes this 1110.8. A quarter of it is
    // 277.7, half of the 555.4 that the demand of 500 gives when multiplied by that factor.
    const float full = 2.0f * 500.0f * 1.1108398f;
    // Only the wheel is renewed; the probe placed for the first push is used again.
    AddWheel(kWheelRearSlot).m_compression = 0.1f;
    ComputeWheelForce(m_car, kWheelRearSlot);
    EXPECT_NEAR(m_car.m_force.z, full / 4.0f, 1.0f);

    m_car.m_force = {0.0f, 0.0f, 0.0f, 0.0f};
    // Put back to 1 so that the shifting case does not carry over into the braking one.
    m_car.m_gearboxDriveFactor = 1.0f;
    m_car.m_driveDemand = -500.0f;
    m_car.m_velocity = {0.0f, 0.0f, 5.0f, 0.0f};
    m_car.m_bodySpeed = 5.0f;
    AddWheel(kWheelRearSlot).m_compression = 0.1f;
    ComputeWheelForce(m_car, kWheelRearSlot);
    EXPECT_LT(m_car.m_force.z, -400.0f);
    EXPECT_EQ(m_car.m_rearWheelSpeed, 5.0f);
}

TEST_F(WheelModelFixture, PastTheTopSpeedTheDriveIsCut)
{
    m_car.m_driveDemand = 500.0f;
    // The car is at rest, so this value alone cuts the drive; the same demand of 500 pushes with
    // more than 400 when it is left at its default.
    m_car.m_nearTop = 1.0f;
    AddWheel(kWheelRearSlot).m_compression = 0.1f;
    PlaceWheelProbe(kWheelRearSlot, -0.1f);
    ComputeWheelForce(m_car, kWheelRearSlot);
    EXPECT_NEAR(m_car.m_force.z, 0.0f, 1e-3f);
}

struct WheelOtherBodyContact
{
    PhysicsBody* m_a = nullptr;
    PhysicsBody* m_b = nullptr;
    Vector4 m_impulse{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_calls = 0;
};

// The contact callback is a plain function without a context argument, so what it receives has to
// be kept in a global.
WheelOtherBodyContact g_wheelOtherBodyContact;

void RecordWheelOtherBodyContact(PhysicsBody* bodyA, PhysicsBody* bodyB, ContactReport& /*report*/,
                                 const Vector4& impulse)
{
    g_wheelOtherBodyContact.m_a = bodyA;
    g_wheelOtherBodyContact.m_b = bodyB;
    g_wheelOtherBodyContact.m_impulse = impulse;
    ++g_wheelOtherBodyContact.m_calls;
}

TEST_F(WheelModelFixture, AWheelOnAnotherBodyPushesItDownAndTellsTheWorld)
{
    ScopedPhysicsWorld world;
    world->SetContactCallback(&RecordWheelOtherBodyContact);
    // The record outlives a single test, so it is cleared before the calls are counted.
    g_wheelOtherBodyContact = WheelOtherBodyContact{};
    m_car.m_world = world.Get();
    TestShapeSet set;
    set.Add(ECollisionShapeKind_Box, {2.0f, 0.5f, 2.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 0);
    PhysicsBody* platform = nullptr;
    ASSERT_EQ(world->AddBody(&set.m_set, {0.0f, 0.5f, 0.0f, 0.0f}, Quaternion::Identity(), platform), 2);
    // As heavy as the car: the reaction weight is 1.
    platform->SetMass(m_car.m_mass);
    platform->SetInertia({1000.0f, 1000.0f, 1000.0f, 0.0f});

    AddWheel(kWheelRearSlot).m_compression = 0.1f;
    PlaceWheelProbe(kWheelRearSlot, -0.1f);
    // Set after the probe is placed. This is what makes the wheel's reaction go into the platform
    // instead of being dropped on fixed ground.
    m_car.m_probes[kWheelRearSlot].m_body = platform;
    ComputeWheelForce(m_car, kWheelRearSlot);

    ASSERT_GT(m_car.m_force.y, 1.0f);
    EXPECT_EQ(g_wheelOtherBodyContact.m_calls, 1);
    EXPECT_EQ(g_wheelOtherBodyContact.m_a, platform);
    EXPECT_EQ(g_wheelOtherBodyContact.m_b, nullptr);
    EXPECT_FLOAT_EQ(g_wheelOtherBodyContact.m_impulse.y, -m_car.m_force.y);
    // The push equals the car's force with its sign turned, and it changes the platform's speed by
    // push / mass. The masses are equal, so dividing by the car's mass is the same thing.
    EXPECT_NEAR(platform->GetLinearVelocity().y, -m_car.m_force.y / m_car.m_mass, 1e-4f);
}

// --- Slip curve -------------------------------------------------------------------------------

struct SlipCurveCase
{
    std::string m_name;
    float m_speed;
    bool m_negative;
};

class WheelSlipCurve : public testing::TestWithParam<SlipCurveCase>
{
};

TEST_P(WheelSlipCurve, QTurnsNegativeAtHighSpeed)
{
    const HandlingBlock& handling = VehicleDefaultHandling();
    float q = 0.0f;
    float gain = 0.0f;
    // The speed is returned, while q and the gain come back through the references. With this
    // velocity the speed is simply the x component.
    const float speed = SlipCurve({GetParam().m_speed, 0.0f, 0.0f, 0.0f}, q, gain, handling, 0.0f);
    EXPECT_FLOAT_EQ(speed, GetParam().m_speed);
    EXPECT_LE(q, 0.80566406f);
    EXPECT_EQ(q < 0.0f, GetParam().m_negative) << q;
    EXPECT_EQ(gain < 0.0f, GetParam().m_negative) << "the gain follows q's sign";
}

// The sign changes somewhere between 150 and 200 m/s, so the last two cases hold the crossing
// between them.
INSTANTIATE_TEST_SUITE_P(Speeds, WheelSlipCurve,
                         testing::Values(SlipCurveCase{"Crawling", 1.0f, false}, SlipCurveCase{"Town", 15.0f, false},
                                         SlipCurveCase{"Fast", 150.0f, false},
                                         SlipCurveCase{"VeryFast", 200.0f, true}),
                         [](const auto& entry) { return entry.param.m_name; });

TEST(WheelSlipCurveZero, ZeroFalloffsKeepTheCurveFinite)
{
    // A copy, so zeroing the falloffs does not reach the default handling that other tests read.
    HandlingBlock handling = VehicleDefaultHandling();
    handling.SetFloat(7, 0.0f);
    handling.SetFloat(8, 0.0f);
    for (float speed : {0.0f, 2.0f, 40.0f})
    {
        float q = 0.0f;
        float gain = 0.0f;
        SlipCurve({0.0f, 0.0f, speed, 0.0f}, q, gain, handling, 1.0f);
        EXPECT_TRUE(std::isfinite(q)) << speed;
        EXPECT_TRUE(std::isfinite(gain)) << speed;
        // Without falloff each branch is a constant: 0.80566406 below the speed in float 6 and
        // 0.34765625 from there on. Speed 0 is included because it must not produce a division by
        // zero.
        EXPECT_FLOAT_EQ(q, speed < handling.GetFloat(6) ? 0.80566406f : 0.34765625f) << speed;
        EXPECT_FLOAT_EQ(gain, 1.5f * handling.GetFloat(10) * q) << speed;
    }
}

// --- Bump noise --------------------------------------------------------------------------------

TEST(WheelBumpNoise, IsZeroWithoutASurfaceOrAnAmplitude)
{
    EXPECT_EQ(BumpNoise(-1, {1.3f, 0.0f, 2.9f, 1.0f}), 0.0f);
    EXPECT_EQ(BumpNoise(0, {1.3f, 0.0f, 2.9f, 1.0f}), 0.0f);
}

TEST(WheelBumpNoise, StaysWithinTheAmplitudeAndRunsOnWithoutSeams)
{
    const uint32_t seed = GetQuickRandomSeed();
    // Both start outside the allowed range, so the first value replaces them, and the strict
    // comparison at the end needs at least two different heights.
    float lowest = 1.0f;
    float highest = -1.0f;
    for (int32_t i = -40; i <= 40; ++i)
    {
        // Running from negative to positive coordinates takes the points through zero, where
        // rounding towards zero instead of down would show as a seam.
        const Vector4 point{float(i) * 0.37f, 0.0f, float(i) * -0.61f, 1.0f};
        const float value = BumpNoise(2, point, 0.5f);
        // The bound works out at 0.0625.
        EXPECT_LE(std::fabs(value), 0.25f * 0.5f * 0.5f) << i;
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
        const Vector4 near{point.x + 0.001f, 0.0f, point.z - 0.001f, 1.0f};
        EXPECT_NEAR(BumpNoise(2, near, 0.5f), value, 0.002f) << "continuous at " << i;
    }
    EXPECT_LT(lowest, highest) << "the ground is not flat";
    // Only y differs between the two points, and the results must match exactly: the noise depends
    // on x and z alone.
    EXPECT_EQ(BumpNoise(2, {4.0f, 0.0f, -7.0f, 1.0f}), BumpNoise(2, {4.0f, 9.0f, -7.0f, 1.0f}));
    EXPECT_EQ(GetQuickRandomSeed(), seed) << "the shared generator is left alone";
}

TEST(WheelBumpNoise, ProbeSpeedFactorRunsFromHalfToOne)
{
    EXPECT_EQ(ProbeSpeedFactor(0.0f), 0.5f);
    EXPECT_FLOAT_EQ(ProbeSpeedFactor(20.0f), 20.0f * 0.011175482f + 0.5f);
    EXPECT_EQ(ProbeSpeedFactor(100.0f), 1.0f);
}
} // namespace
