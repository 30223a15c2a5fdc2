// The path node on a seated driver's real car: the first controls along a straight path ahead and
// toward one that turns, a path without length that ends
// the drive at once with the controls zeroed, and a character without a car that drives nothing.
#include "missions/nodes/vehicles/VehiclePathMoveNode.h"
#include "tests/missions/nodes/characters/LinkedCharacterFixture.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"
#include "vehicles/bodies/VehicleBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
/// Where the fixture's vehicle record places the car, facing +z.
const Vector4 kCar{4.0f, 0.5f, -416.0f, 1.0f};

// The offsets are along the world's axes. They serve as "beside" and "ahead" because the car faces
// +z: FromCar(0, 100) is the point at z -316, straight in front of it.
Vector4 FromCar(float x, float z)
{
    return Vector4{kCar.x + x, kCar.y, kCar.z + z, 1.0f};
}

// The number of points goes into one byte, so a path here can have at most 255 of them.
MissionRecordSpec PathThrough(const std::vector<Vector4>& points)
{
    return MissionRecordSpec{10, 0, 0, 0, {PathProperty(uint8_t(points.size()), points)}};
}

class VehiclePathMoveTest : public LinkedCharacterNodeTest
{
protected:
    /// The car (actor 0) with its driver (actor 1), the path (actor 2), and the path node (node 0)
    /// on the driver, its success into a sink (node 1); linked into the world and started.
    VehiclePathMoveNode* StartDrive(const std::vector<Vector4>& path, float speed, uint32_t flags, bool seated = true)
    {
        // Left empty for an unseated driver, whose character record then names no vehicle and no
        // seat.
        std::vector<MissionPropertySpec> driver;
        if (seated)
            driver = {ActorProperty("Initial Vehicle", 0), EnumProperty("Initial Vehicle Seat", 1)};
        // The wire {1, 2} starts a node on success and counts nodes from one, so its target 2 is
        // the sink, which is Node(1) here.
        if (Build(
                {VehicleRecord(ESystemTestModel_Car), CharacterAt(0, 0, 0, driver), PathThrough(path)},
                {NodeRecord("MNTYPE_AI_PATH", {ActorProperty("Character", 1), ActorProperty("Path", 2),
                                               ScalarProperty("Speed", speed), FlagsProperty(flags), WiresProperty(0)}),
                 StartSink()},
                {}, {{{1, 2}}}) == nullptr)
            return nullptr;
        // The actors are linked before the node starts, because the node drives the car through
        // the character that sits in it.
        LinkActors();
        auto* const node = Node<VehiclePathMoveNode>(0);
        if (node != nullptr)
            node->Start();
        return node;
    }
    int32_t Succeeded() const { return Node<TallyNode>(1)->GetCount(); }
};

TEST_F(VehiclePathMoveTest, AStraightPathAheadGivesTheWantedSpeedsThrottleAndNoSteering)
{
    VehiclePathMoveNode* const node = StartDrive({FromCar(0, 0), FromCar(0, 100)}, 12.0f, 0u);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(Body(0), nullptr);
    // The steering expected below rests on this: with heading 0 the path along +z needs no turn.
    EXPECT_NEAR(Body(0)->GetHeading(), 0.0f, 1e-3f);
    WorldTick();
    EXPECT_TRUE(node->IsDriving());
    EXPECT_NEAR(node->GetLastControls().m_throttle, 12.0f * PathDriver::kThrottlePerSpeed, 1e-6f);
    EXPECT_NEAR(node->GetLastControls().m_steering, 0.0f, 1e-3f);
    EXPECT_FALSE(node->GetLastControls().m_finished);
    EXPECT_TRUE(node->IsRegistered());
    EXPECT_EQ(Succeeded(), 0);
    // The car took them.
    const auto* const car = static_cast<const SystemTestBody*>(Body(0));
    EXPECT_EQ(car->m_controlsApplied, 1);
    EXPECT_NEAR(car->m_controls.m_drive, 12.0f * PathDriver::kThrottlePerSpeed, 1e-6f);
    EXPECT_NEAR(car->m_controls.m_steer, 0.0f, 1e-3f);
}

TEST_F(VehiclePathMoveTest, APathTurningRightSteersTheOtherWayFromOneTurningLeft)
{
    // Both paths share their z values and differ in the sign of x, so the second drive is the
    // mirror image of the first.
    VehiclePathMoveNode* const right = StartDrive({FromCar(0, 0), FromCar(8, 6), FromCar(40, 10)}, 12.0f, 0u);
    ASSERT_NE(right, nullptr);
    WorldTick();
    // The value is copied out because the system is replaced before the second drive, and the
    // first node must not be read after that.
    const float towardPlusX = right->GetLastControls().m_steering;
    EXPECT_GT(std::fabs(towardPlusX), 0.1f);
    // The old service is destroyed before the new one is made. A plain assignment would construct
    // the second while the first still existed.
    m_system.reset();
    m_system = std::make_unique<MissionSystemService>();
    VehiclePathMoveNode* const left = StartDrive({FromCar(0, 0), FromCar(-8, 6), FromCar(-40, 10)}, 12.0f, 0u);
    ASSERT_NE(left, nullptr);
    WorldTick();
    // Just the symmetry is checked, so the test does not fix which sign means right.
    EXPECT_NEAR(left->GetLastControls().m_steering, -towardPlusX, 1e-3f);
}

TEST_F(VehiclePathMoveTest, APathWithoutLengthZeroesTheControlsAndSucceedsAtOnce)
{
    // The drive runs once with no flags and once with both stop flags, since neither way of
    // stopping may hold back the end of an empty path.
    for (const uint32_t flags : {0u, PathDriver::kPulsedStopFlag | PathDriver::kBrakingDistanceStopFlag})
    {
        // Two equal points make a path of length 0, which has no direction to steer along.
        VehiclePathMoveNode* const node = StartDrive({FromCar(0, 0), FromCar(0, 0)}, 12.0f, flags);
        ASSERT_NE(node, nullptr);
        WorldTick();
        const PathDrivingControls& controls = node->GetLastControls();
        EXPECT_TRUE(controls.m_finished) << flags;
        EXPECT_EQ(controls.m_throttle, 0.0f) << flags;
        EXPECT_EQ(controls.m_steering, 0.0f) << flags;
        EXPECT_FALSE(node->IsRegistered()) << flags;
        EXPECT_EQ(Succeeded(), 1) << flags;
        const auto* const car = static_cast<const SystemTestBody*>(Body(0));
        EXPECT_EQ(car->m_controls.m_drive, 0.0f) << flags;
        EXPECT_EQ(car->m_controls.m_steer, 0.0f) << flags;
        EXPECT_TRUE(std::isfinite(car->m_controls.m_drive)) << flags;
        m_system.reset();
        m_system = std::make_unique<MissionSystemService>();
    }
}

TEST_F(VehiclePathMoveTest, ACharacterWithoutACarDrivesNothingAndWaits)
{
    VehiclePathMoveNode* const node = StartDrive({FromCar(0, 0), FromCar(0, 100)}, 12.0f, 0u, false);
    ASSERT_NE(node, nullptr);
    // Ten ticks show that the node neither gives up nor succeeds: it stays registered and its sink
    // stays at 0.
    for (int i = 0; i < 10; ++i)
        WorldTick();
    EXPECT_FALSE(node->IsDriving());
    EXPECT_TRUE(node->IsRegistered());
    EXPECT_EQ(Succeeded(), 0);
}
} // namespace
