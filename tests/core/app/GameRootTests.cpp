#include "core/app/flow/GameRoot.h"
#include "core/app/flow/GameState.h"
#include "core/time/Job.h"
#include "core/time/JobQueue.h"
#include "core/registry/ObjectPool.h"
#include "core/time/PerfTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/Ticker.h"
#include "tests/support/ManualClockScope.h"
#include "tests/support/ServiceRegistryScope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr int kChildA = 190;
constexpr int kChildB = 191;

std::vector<std::string> s_rootLog;

/// A state that logs its calls as "<call> <name>".
class RootLoggingState : public GameState
{
public:
    explicit RootLoggingState(std::string name) : m_name(std::move(name)) {}

    void Update() override { s_rootLog.push_back("update " + m_name); }
    void Enter() override { s_rootLog.push_back("enter " + m_name); }
    void Exit() override { s_rootLog.push_back("exit " + m_name); }

private:
    std::string m_name;
};

class RootStandIn final : public RootLoggingState
{
public:
    // The registered creator makes the state without arguments, so the name is fixed here.
    RootStandIn() : RootLoggingState("root") {}
};

template <int Number>
void* CreateChild()
{
    return static_cast<GameState*>(new RootLoggingState(Number == kChildA ? "A" : "B"));
}

/// A job that is unfinished until it is released.
class HeldJob final : public Job
{
public:
    bool Poll() override { return m_released; }
    bool m_released = false;
};

/// A root state that notes, at each game tick, whether the game root calls it the frame's first.
class FrameTickState final : public RootLoggingState
{
public:
    FrameTickState() : RootLoggingState("frame") {}
    // Does not call the base, so these updates leave no entries in the log. Without a root to ask,
    // the tick is noted as not the first.
    void Update() override { s_firsts.push_back(s_root != nullptr && s_root->IsFirstTickOfFrame()); }
    static inline const GameRoot* s_root = nullptr;
    // Static because the service code makes and destroys the state; the test reads the notes after
    // Stop has destroyed it.
    static inline std::vector<bool> s_firsts;
};

/// A child that queues a held job when it is entered.
class QueuingState final : public RootLoggingState
{
public:
    QueuingState() : RootLoggingState("Q") {}
    void Enter() override
    {
        RootLoggingState::Enter();
        s_job.m_released = false;
        GetService<JobQueue>(EService_JobQueue)->AddJob(&s_job);
    }
    static inline HeldJob s_job;
};

/// Pools the game root reserves, with their element counts, in its order.
struct PoolCount
{
    int m_pool;
    uint32_t m_count;
};
constexpr PoolCount kGameRootPools[] = {{27, 50}, {6, 10}, {4, 1}, {26, 1}, {5, 2}};

class GameRootTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_rootLog.clear();
        SetService<Ticker>(EService_Ticker, &m_ticker);
        SetService<JobQueue>(EService_JobQueue, &m_jobs);
    }
    void TearDown() override
    {
        // The slots point at members of the fixture, so they are emptied before those members go.
        SetService<Ticker>(EService_Ticker, nullptr);
        SetService<JobQueue>(EService_JobQueue, nullptr);
    }

    /// Ticks the main ticker by the given seconds of counter time.
    void Run(float seconds) { m_ticker.Tick(PerfTimer::SecondsToTicks(seconds)); }

    // Declared first, so the manual clock is in place before the Ticker is built and stays until
    // after it is destroyed.
    ManualClockScope m_clock; // 10 MHz
    ServiceRegistryScope m_registry;
    Ticker m_ticker;
    JobQueue m_jobs;
};
} // namespace

TEST_F(GameRootTest, ReservesTheGameFlowPoolsForItsLifetime)
{
    {
        // The inner block ends the root's life, so the second loop sees the pools after the
        // destructor has released them.
        GameRoot root;
        for (const PoolCount& pool : kGameRootPools)
        {
            EXPECT_EQ(ObjectPool::Table().Descriptor(pool.m_pool).m_capacity, pool.m_count) << pool.m_pool;
        }
    }
    for (const PoolCount& pool : kGameRootPools)
    {
        EXPECT_EQ(ObjectPool::Table().Descriptor(pool.m_pool).m_block, nullptr) << pool.m_pool;
    }
}

TEST_F(GameRootTest, LeavesAPoolItDidNotReserveToItsOwner)
{
    // Reserved with 3 elements where the root would ask for 1, so the capacity afterwards tells
    // whose reservation it is. The test made it and so releases it at the end.
    ASSERT_NE(ObjectPool::Reserve(26, 3), nullptr);
    {
        GameRoot root;
    }
    EXPECT_EQ(ObjectPool::Table().Descriptor(26).m_capacity, 3u) << "still the other owner's";
    ObjectPool::Release(26);
}

TEST_F(GameRootTest, StartEntersTheRootStateAndTicksItAt120Hz)
{
    RegisterService(&CreateOnHeap<RootStandIn, GameState>, EService_RootGameState);
    GameRoot root;

    root.Start();
    ASSERT_NE(GetService<GameState>(EService_RootGameState), nullptr);
    Run(0.1f);

    // One entry for the enter and 12 updates: 0.1 s at 120 ticks a second.
    ASSERT_EQ(s_rootLog.size(), 13u);
    EXPECT_EQ(s_rootLog.front(), "enter root");
    EXPECT_EQ(s_rootLog.back(), "update root") << "12 game ticks in 0.1 s";
    root.Stop();
}

TEST_F(GameRootTest, StopExitsTheRootStateDestroysItAndStopsTheTicks)
{
    RegisterService(&CreateOnHeap<RootStandIn, GameState>, EService_RootGameState);
    GameRoot root;
    root.Start();
    // Drops the entries from Start, so the comparison below shows just what Stop and the later run
    // cause.
    s_rootLog.clear();

    root.Stop();
    // Time passes after Stop to prove that no game tick reaches the destroyed state.
    Run(0.1f);

    EXPECT_EQ(s_rootLog, (std::vector<std::string>{"exit root"}));
    EXPECT_EQ(GetService<GameState>(EService_RootGameState), nullptr);
    EXPECT_TRUE(m_ticker.IsEmpty());
}

TEST_F(GameRootTest, TellsTheFirstGameTickOfEachFrameFromTheOthers)
{
    RegisterService(&CreateOnHeap<FrameTickState, GameState>, EService_RootGameState);
    GameRoot root;
    // Set before Start, so the state can ask the root from its first update on.
    FrameTickState::s_root = &root;
    FrameTickState::s_firsts.clear();
    root.Start();
    EXPECT_TRUE(root.IsFirstTickOfFrame()) << "before any tick";

    // Frames of a 30th of a second: four game ticks each, the first of them the frame's first.
    for (int frame = 0; frame < 3; ++frame)
    {
        Run(1.0f / 30.0f);
        EXPECT_FALSE(root.IsFirstTickOfFrame()) << "with the ticks of frame " << frame << " done";
    }
    root.Stop();
    // The root is local to this test, so the static pointer must not outlive it.
    FrameTickState::s_root = nullptr;
    // Three frames of four ticks give 12 notes, true at positions 0, 4 and 8.
    const std::vector<bool> expected{true, false, false, false, true, false, false, false, true, false, false, false};
    EXPECT_EQ(FrameTickState::s_firsts, expected);
}
