#include "core/app/timing/GameClock.h"
#include "core/maths/Matrix44.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "missions/entities/VolumeEntity.h"
#include "missions/world/RaceTracker.h"
#include "world/EntityInstance.h"
#include "world/MissionTimer.h"
#include "world/WorldServiceIds.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/// An entity that answers where it was put.
class RunnerEntity final : public EntityInstance, public LocatableInterface
{
public:
    uint32_t GetTypeId() const override { return EEntityTypeId_Vehicle; }
    void* QueryInterface(int32_t kind) override
    {
        return kind == EInterfaceKind_Locatable ? static_cast<LocatableInterface*>(this) : nullptr;
    }
    Vector4 GetPosition() const override { return m_position; }
    void MoveTo(float x, float z) { m_position = Vector4{x, 0.5f, z, 1.0f}; }

    Vector4 m_position{0.0f, 0.5f, -50.0f, 1.0f};
};

class RaceTrackerTest : public ::testing::Test
{
protected:
    RaceTrackerTest()
    {
        ServiceTable[EService_GameClock] = &m_clock;
        ServiceTable[EWorldService_MissionTimer] = &m_timer;
        m_timer.Reset();
        // Checkpoints of radius 4 along the x axis, 100 m apart.
        for (int32_t i = 0; i < 6; ++i)
        {
            Matrix44 at = Matrix44::Identity();
            at.m_rows[3] = Vector4{100.0f * float(i), 0.0f, 0.0f, 1.0f};
            m_volumes[i].Create(at, 4.0f, 3.0f, 0.0f, 0.0f, VolumeEntity::EShape_Cylinder, nullptr);
            m_checkpoints.push_back(&m_volumes[i]);
        }
    }
    ~RaceTrackerTest() override
    {
        ServiceTable[EService_GameClock] = nullptr;
        ServiceTable[EWorldService_MissionTimer] = nullptr;
    }

    void Step(int32_t steps = 1)
    {
        for (int32_t i = 0; i < steps; ++i)
        {
            ++m_clock.m_worldTickCount;
            m_race.Update();
        }
    }
    /// Puts the racer on checkpoint i and steps once.
    void ReachCheckpoint(int32_t i, int32_t stepsBefore = 0)
    {
        Step(stepsBefore);
        m_racer.MoveTo(100.0f * float(i), 0.0f);
        Step();
    }

    GameClock m_clock{0.0f, 500};
    MissionTimer m_timer{};
    VolumeEntity m_volumes[6];
    std::vector<const MissionArea*> m_checkpoints;
    RunnerEntity m_racer;
    RunnerEntity m_opponents[6];
    RaceTracker m_race;
};

TEST_F(RaceTrackerTest, TwoLapsOfThreeCheckpointsFinishWhenTheLapBecomesThreeAndKeepTheLapTimes)
{
    m_race.Setup(&m_racer, {}, std::span(m_checkpoints).first(3), 2, 2);
    ASSERT_TRUE(m_race.Start());
    EXPECT_TRUE(m_timer.IsShown());
    EXPECT_TRUE(m_timer.IsCountingUp());

    ReachCheckpoint(0, 119);
    ReachCheckpoint(1, 119);
    EXPECT_EQ(m_race.GetNextCheckpoint(), 2);
    ReachCheckpoint(2, 119);
    // The first lap took 3 s: it is the best and the last, and the clock starts the next lap at 0.
    EXPECT_EQ(m_race.GetLap(), 2);
    EXPECT_NEAR(m_race.GetBestLapTime(), 3.0f, 0.02f);
    EXPECT_NEAR(m_race.GetLastLapTime(), 3.0f, 0.02f);
    EXPECT_NEAR(m_timer.GetValue(), 0.0f, 1e-4f);
    EXPECT_FALSE(m_race.IsFinished());

    // A slower second lap is the last but not the best; it ends the race.
    ReachCheckpoint(0, 239);
    ReachCheckpoint(1, 239);
    ReachCheckpoint(2, 239);
    EXPECT_EQ(m_race.GetLap(), 3);
    EXPECT_TRUE(m_race.IsFinished());
    EXPECT_NEAR(m_race.GetBestLapTime(), 3.0f, 0.02f);
    EXPECT_NEAR(m_race.GetLastLapTime(), 6.0f, 0.02f);
}

TEST_F(RaceTrackerTest, OnlyAnOpponentStrictlyAheadMovesThePositionDown)
{
    EntityInstance* const opponents[] = {&m_opponents[0], &m_opponents[1]};
    m_race.Setup(&m_racer, opponents, std::span(m_checkpoints).first(3), 2, 2);
    m_racer.MoveTo(50.0f, 0.0f);
    m_opponents[0].MoveTo(50.0f, 0.0f);
    m_opponents[1].MoveTo(-80.0f, 0.0f);
    ASSERT_TRUE(m_race.Start());
    EXPECT_EQ(m_race.GetPosition(), 1);

    // Nearer to checkpoint 0 than the racer, whose next is also 0: ahead.
    m_opponents[1].MoveTo(-10.0f, 0.0f);
    m_racer.MoveTo(-20.0f, 0.0f);
    Step();
    EXPECT_EQ(m_race.GetPosition(), 2);
    // Past checkpoint 0 and heading for 1: the opponent leads the racer, level with the other one.
    m_opponents[0].MoveTo(0.0f, 0.0f);
    Step();
    EXPECT_EQ(m_race.GetPosition(), 3);
}

TEST_F(RaceTrackerTest, StartFailsWithTheClockShownOrWithoutARacerAndAbortStartsAgain)
{
    m_race.Setup(nullptr, {}, m_checkpoints, 1, 2);
    EXPECT_FALSE(m_race.Start());
    EXPECT_FALSE(m_race.IsRunning());
    EXPECT_FALSE(m_timer.IsShown());

    m_timer.Show(true);
    m_race.Setup(&m_racer, {}, m_checkpoints, 1, 2);
    EXPECT_FALSE(m_race.Start());
    EXPECT_FALSE(m_race.IsRunning());

    m_timer.Show(false);
    ASSERT_TRUE(m_race.Start());
    ReachCheckpoint(0, 60);
    ReachCheckpoint(1, 60);
    ReachCheckpoint(2, 60);
    ASSERT_TRUE(m_race.IsFinished());
    m_race.Abort();
    EXPECT_FALSE(m_race.IsRunning());
    EXPECT_FALSE(m_race.IsFinished());
    EXPECT_EQ(m_race.GetLap(), 1);
    EXPECT_EQ(m_race.GetNextCheckpoint(), 0);
    EXPECT_EQ(m_race.GetBestLapTime(), 0.0f);
    EXPECT_EQ(m_race.GetLastLapTime(), 0.0f);
    EXPECT_FALSE(m_timer.IsShown());
    EXPECT_TRUE(m_timer.IsStopped());
    EXPECT_EQ(m_timer.GetValue(), 0.0f);
    EXPECT_TRUE(m_race.Start());
}

TEST_F(RaceTrackerTest, TheLastIndexStaysWithinTheCheckpointsHeldAndTheListsKeepTheirFirstEntries)
{
    // Index 5 with three volumes: after the third the lap ends, no fourth is read.
    m_race.Setup(&m_racer, {}, std::span(m_checkpoints).first(3), 3, 5);
    EXPECT_EQ(m_race.GetLastCheckpointIndex(), 2);
    ASSERT_TRUE(m_race.Start());
    ReachCheckpoint(0);
    ReachCheckpoint(1);
    ReachCheckpoint(2);
    EXPECT_EQ(m_race.GetLap(), 2);
    EXPECT_EQ(m_race.GetNextCheckpoint(), 0);
    m_race.Abort();

    // Without checkpoints nobody advances.
    m_race.Setup(&m_racer, {}, {}, 1, 4);
    ASSERT_TRUE(m_race.Start());
    m_racer.MoveTo(0.0f, 0.0f);
    Step(10);
    EXPECT_EQ(m_race.GetLap(), 1);
    EXPECT_EQ(m_race.GetNextCheckpoint(), 0);
    EXPECT_FALSE(m_race.IsFinished());
    m_race.Abort();

    // Six opponents: the sixth, far ahead on its second lap, is not followed.
    std::vector<EntityInstance*> opponents;
    for (RunnerEntity& opponent : m_opponents)
        opponents.push_back(&opponent);
    m_race.Setup(&m_racer, opponents, m_checkpoints, 3, 5);
    m_racer.MoveTo(-50.0f, 0.0f);
    m_opponents[5].MoveTo(0.0f, 0.0f);
    ASSERT_TRUE(m_race.Start());
    EXPECT_EQ(m_race.GetPosition(), 1);
}
} // namespace
