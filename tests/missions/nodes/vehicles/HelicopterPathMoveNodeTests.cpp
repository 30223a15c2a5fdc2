// The helicopter path node on the real police unit of an AI spawn point: the speed ramp and the
// guide point along a path, the pull onto a path the unit is away from, the limited turn, success
// on every update near the path's end (halting with "Flags" bit 16, its default), and failure
// without a unit.
#include "ai/pursuit/police/PoliceHelicopter.h"
#include "missions/entities/SpawnPointInstances.h"
#include "missions/nodes/vehicles/HelicopterPathMoveNode.h"
#include "tests/missions/entities/EntityFixtures.h"
#include "tests/missions/nodes/HelicopterNodeFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace
{
// Flies a police helicopter along a mission path and checks its motion after single updates.
// StartFlight builds the mission, activates the spawn point to get the unit and starts the node;
// the tests then call Step and read the unit's speed, velocity, position and commanded heading,
// and the counts in the success and failure sinks. The unit pointer belongs to the mission built
// last, so a test that flies twice stops the node and deactivates the mission in between. The last
// test needs no mission, as it calls the node's speed and heading steps directly.
constexpr uint8_t kHelicopterSpawnActor = 114;
constexpr uint8_t kFlightPathActor = 10;
/// The height of the spawn point, where its unit starts (it rises to its hover only under its own
/// flight, which the path node replaces).
constexpr float kLevel = 12.0f;

/// An AI spawn point; "Type" 1 arms its unit.
MissionRecordSpec HelicopterSpawnAt(float x, float z, int32_t type = 0)
{
    Matrix44 matrix = Matrix44::Identity();
    // Row 3 of the matrix holds the translation, so the unit starts at this point with no
    // rotation.
    matrix.m_rows[3] = Vector4{x, kLevel, z, 1.0f};
    return MissionRecordSpec{kHelicopterSpawnActor,
                             0,
                             0,
                             0,
                             {Property("Matrix", EPropertyType_Matrix, ValueBytes(matrix)),
                              Property("Type", EPropertyType_Enum, ValueBytes(type))}};
}

MissionRecordSpec FlightPath(const std::vector<Vector4>& points)
{
    // The count is narrowed to a byte, so a path built here can hold at most 255 points.
    return MissionRecordSpec{kFlightPathActor, 0, 0, 0, {PathProperty(uint8_t(points.size()), points)}};
}

// A path point at the unit's own starting height, so that a flight has no vertical part and the
// tests can reason in x and z alone.
Vector4 Level(float x, float z)
{
    return Vector4{x, kLevel, z, 1.0f};
}

class HelicopterPathMoveTest : public HelicopterNodeTest
{
protected:
    /// The spawn point at the origin (actor 0), the path (actor 1) and the node (node 0), its success
    /// and failure into sinks (nodes 1 and 2); the point activated when `spawned`, the node started.
    HelicopterPathMoveNode* StartFlight(const std::vector<Vector4>& path, float speed, std::optional<uint32_t> flags,
                                        bool spawned = true, int32_t spawnType = 0)
    {
        std::vector<MissionPropertySpec> properties = {ActorProperty("Helicopter", 0), ActorProperty("Path", 1),
                                                       ScalarProperty("Speed", speed), WiresProperty(0)};
        // Leaving the property out is not the same as passing 0: without it the node uses its
        // default flags, which halt at the end, while 0 clears them.
        if (flags.has_value())
            properties.push_back(FlagsProperty(*flags));
        if (Build({LogicNode("MNTYPE_HELICOPTERPATHMOVE", properties), StartSink(), StartSink()}, {{{1, 2}, {3, 3}}},
                  {HelicopterSpawnAt(0.0f, 0.0f, spawnType), FlightPath(path)}) == nullptr)
            return nullptr;
        auto* const spawn = dynamic_cast<AiSpawnPointInstance*>(m_mission->Actors().GetInstance(0));
        // The point is activated before its unit is fetched. With `spawned` false it is left
        // inactive on purpose, and the missing unit is not treated as a failed setup.
        if (spawn == nullptr || (spawned && !spawn->Activate()))
            return nullptr;
        m_unit = dynamic_cast<PoliceHelicopter*>(spawn->GetUnit());
        if (spawned && m_unit == nullptr)
            return nullptr;
        auto* const node = Node<HelicopterPathMoveNode>(0);
        if (node != nullptr)
            node->Start();
        return node;
    }
    // Needs a flight started with a unit, since the pointer is not checked here.
    Vector4 UnitPosition() const
    {
        Vector4 position;
        m_unit->GetPosition(position);
        return position;
    }

    /// A path ending half a metre past the unit: success on each of three updates, the node still
    /// running, and the unit halted or not.
    void ExpectSuccessOnEveryUpdateNearTheEnd(std::optional<uint32_t> flags, bool halts)
    {
        // The unit starts at z = 0 and the path runs from z = -1 to z = 0.5, so half a metre is
        // left from the first update on.
        HelicopterPathMoveNode* const node = StartFlight({Level(0, -1), Level(0, 0.5f)}, 10.0f, flags);
        ASSERT_NE(node, nullptr);
        for (int tick = 1; tick <= 3; ++tick)
        {
            // The sink's total must equal the tick number, which means exactly one success per
            // update rather than one for the whole flight.
            Step();
            EXPECT_EQ(Sunk(1), tick) << "success on every update near the end";
            EXPECT_TRUE(node->IsRegistered());
        }
        EXPECT_EQ(Sunk(2), 0);
        Vector4 velocity;
        m_unit->GetVelocity(velocity);
        if (halts)
            EXPECT_EQ(velocity.Length3(), 0.0f);
        else
            EXPECT_GT(velocity.Length3(), 0.0f);
    }

    // Set by StartFlight and not owned by the test; null when the spawn point was not activated.
    PoliceHelicopter* m_unit = nullptr;
};

TEST_F(HelicopterPathMoveTest, TheSpeedRampsUpAndTheGuideCarriesTheUnitAlongThePath)
{
    HelicopterPathMoveNode* const node = StartFlight({Level(0, 0), Level(0, 200)}, 10.0f, 0u);
    ASSERT_NE(node, nullptr);
    const Vector4 start = UnitPosition();
    ASSERT_NEAR(start.y, kLevel, 1e-4f);
    float speed = 0.0f;
    float travelled = 0.0f;
    // With steps of (speed + 1) / 240, speed + 1 grows by 241/240 a tick, so going from 1 to 11
    // takes about 577 ticks. The 600 ticks therefore reach full speed, after about 17 m, far from
    // the end at 200 m.
    for (int tick = 0; tick < 600; ++tick)
    {
        Step();
        const float next = m_unit->GetPathFlight().m_speed;
        ASSERT_LE(next - speed, (speed + 1.0f) / 240.0f + 1e-6f) << tick;
        // The speed must rise strictly until it is exactly 10; the last step lands on the wanted
        // speed instead of passing it.
        ASSERT_TRUE(next > speed || next == 10.0f) << tick << ": " << next;
        speed = next;
        // Adds the speed after the step, because that is the speed the guide advances by in the
        // same tick.
        travelled += speed / 120.0f;
    }
    EXPECT_EQ(speed, 10.0f) << "the ramp ends at \"Speed\"";
    const Vector4 at = UnitPosition();
    EXPECT_NEAR(at.x, 0.0f, 1e-3f);
    EXPECT_NEAR(at.y, kLevel, 1e-3f);
    EXPECT_NEAR(at.z, travelled, 0.05f) << "the guide advances speed / 120 a tick";
    Vector4 velocity;
    m_unit->GetVelocity(velocity);
    EXPECT_NEAR(velocity.z, speed, 1e-4f) << "the path's tangent times the speed";
    EXPECT_NEAR(velocity.x, 0.0f, 1e-4f);
    EXPECT_NEAR(m_unit->GetCommandedHeading(), 0.0f, 1e-6f);
    EXPECT_TRUE(node->IsRegistered());
    EXPECT_EQ(Sunk(1), 0);
    EXPECT_EQ(Sunk(2), 0);
}

TEST_F(HelicopterPathMoveTest, AUnitAwayFromThePathHeadsStraightForItAndTurnsALittleEachTick)
{
    // The path's nearest point to the unit is (30, 0), straight along +x, so z must stay at 0
    // while the heading has a quarter turn to make.
    ASSERT_NE(StartFlight({Level(30, 0), Level(30, 200)}, 10.0f, 0u), nullptr);
    for (int tick = 1; tick <= 100; ++tick)
    {
        Step();
        // The commanded heading is still turning at the full rate after 100 ticks, although the
        // velocity already points at the path: the turn limit does not hold back the movement.
        ASSERT_NEAR(m_unit->GetCommandedHeading(), tick * HelicopterPathMoveNode::kTurnPerTick, 1e-4f) << tick;
    }
    const Vector4 at = UnitPosition();
    EXPECT_GT(at.x, 0.0f) << "pulled toward the path";
    EXPECT_NEAR(at.z, 0.0f, 1e-4f) << "along the line to the path's nearest point";
    Vector4 velocity;
    m_unit->GetVelocity(velocity);
    EXPECT_GT(velocity.x, 0.0f);
    EXPECT_NEAR(velocity.z, 0.0f, 1e-4f);
}

TEST_F(HelicopterPathMoveTest, NearThePathsEndEveryUpdateSucceedsAndTheDefaultFlagsHalt)
{
    ExpectSuccessOnEveryUpdateNearTheEnd(std::nullopt, true);
}

TEST_F(HelicopterPathMoveTest, NearThePathsEndWithoutBit16EveryUpdateSucceedsAndTheUnitKeepsMoving)
{
    ExpectSuccessOnEveryUpdateNearTheEnd(0u, false);
}

TEST_F(HelicopterPathMoveTest, Bit16SlowsTheUnitForTheSquaredDistanceToTheEnd)
{
    struct Case
    {
        std::optional<uint32_t> m_flags;
        float m_wanted;
    };
    // The path's end is 2 m ahead: bit 16 wants 2 x 2 = 4 m/s, else "Speed".
    for (const Case& test : {Case{HelicopterPathMoveNode::kSlowToEndFlag, 4.0f}, Case{0u, 10.0f}})
    {
        HelicopterPathMoveNode* const node = StartFlight({Level(0, -10), Level(0, 2)}, 10.0f, test.m_flags);
        ASSERT_NE(node, nullptr);
        // Starting at 10 separates the two cases in a single step: toward 4 the speed must fall,
        // toward 10 it stays.
        m_unit->GetPathFlight().m_speed = 10.0f;
        Step();
        // The expected value comes from the node's own ramp, so this checks only which speed was
        // wanted; the ramp itself is checked by the table in the last test.
        EXPECT_FLOAT_EQ(m_unit->GetPathFlight().m_speed, HelicopterPathMoveNode::NextSpeed(10.0f, test.m_wanted))
            << test.m_wanted;
        // The next pass builds a new mission in the same fixture, so this one is ended first. The
        // unit pointer is not used again until StartFlight has set it anew.
        node->Stop();
        m_system->DeactivateMission(*m_mission, false);
    }
}

TEST_F(HelicopterPathMoveTest, AnArmedUnitEngagesThePlayerAndAnUnarmedOneDoesNot)
{
    for (const int32_t type : {1, 0})
    {
        HelicopterPathMoveNode* const node = StartFlight({Level(0, 0), Level(0, 200)}, 10.0f, 0u, true, type);
        ASSERT_NE(node, nullptr);
        // Checked before the step, so that a wrong result below points to the node and not to how
        // the unit was spawned.
        ASSERT_EQ(m_unit->IsAggressive(), type == 1);
        Step();
        EXPECT_EQ(m_unit->IsEngaging(), type == 1) << "spawn type " << type;
        EXPECT_FLOAT_EQ(m_unit->GetFlightFactor(), 1.0f) << "flying at level 20";
        node->Stop();
        m_system->DeactivateMission(*m_mission, false);
    }
}

TEST_F(HelicopterPathMoveTest, ASpawnPointWithoutAUnitFailsAtTheFirstUpdate)
{
    HelicopterPathMoveNode* const node = StartFlight({Level(0, 0), Level(0, 100)}, 10.0f, 0u, false);
    ASSERT_NE(node, nullptr);
    // Starting the node without a unit does not fail by itself; the failure comes with this
    // update, and unlike a success near the end it also ends the node.
    Step();
    EXPECT_EQ(Sunk(2), 1);
    EXPECT_EQ(Sunk(1), 0);
    EXPECT_FALSE(node->IsRegistered());
}

TEST(HelicopterPathMoveSteps, TheSpeedAndHeadingStepsAreBounded)
{
    struct SpeedCase
    {
        float m_current, m_wanted, m_next;
    };
    // The first two rows fit a step of (speed + 1) / 240 in either direction: 1 / 240 from rest,
    // and 12 / 240 = 0.05 down from 11. From 5 the step would be 0.025, more than the 0.01
    // missing, so the speed lands on 5.01.
    for (const SpeedCase& test : {SpeedCase{0.0f, 10.0f, 1.0f / 240.0f}, SpeedCase{11.0f, 0.0f, 11.0f - 0.05f},
                                  SpeedCase{5.0f, 5.01f, 5.01f}, SpeedCase{5.0f, 5.0f, 5.0f}})
        EXPECT_FLOAT_EQ(HelicopterPathMoveNode::NextSpeed(test.m_current, test.m_wanted), test.m_next)
            << test.m_current << " toward " << test.m_wanted;
    constexpr float kStep = HelicopterPathMoveNode::kTurnPerTick;
    struct TurnCase
    {
        float m_heading, m_wanted, m_next;
    };
    // The third row is closer than one step and lands exactly. In the last, the short way from
    // 3.14 to -3.14 leads up across pi, about 0.0032 rad, not back through 0; the sum passes pi
    // and is wrapped by a full turn.
    for (const TurnCase& test : {TurnCase{0.0f, 1.0f, kStep}, TurnCase{0.0f, -1.0f, -kStep},
                                 TurnCase{0.0f, 0.002f, 0.002f}, TurnCase{3.14f, -3.14f, 3.14f + kStep - 6.2831853f}})
        EXPECT_NEAR(HelicopterPathMoveNode::TurnToward(test.m_heading, test.m_wanted), test.m_next, 1e-5f)
            << test.m_heading << " toward " << test.m_wanted;
}
} // namespace
