// The traffic round a player standing at the start, from the fixed traffic seed of the game runs:
// the road and parked cars' places and speeds after each of the first 1200 world steps of play
// (counted from play's first step, whatever the level start took), live cars near the player among
// them, hash to one stored value, which every build must reproduce.
#include "ai/population/traffic/TrafficAgent.h"
#include "ai/population/traffic/TrafficPopulation.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "tests/support/BitHash.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "game/session/SessionController.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ios>

namespace
{
/// One world step a frame: every step of play is seen.
constexpr double kGoldenTrafficSecondsPerFrame = 1.0 / 120.0;
constexpr const char* kGoldenTrafficFrameLimit = "1800";
constexpr int32_t kGoldenTrafficSteps = 1200;

struct GoldenTrafficSeen
{
    int32_t m_steps = 0;
    BitHash m_hash;
    uint32_t m_mostAgents = 0;
    /// Steps on which at least one road car was live.
    int32_t m_liveSteps = 0;
    /// World steps of play that passed between two looks unseen.
    int32_t m_stepsMissed = 0;
};
GoldenTrafficSeen s_goldenTraffic;

class GoldenTrafficCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        const SessionController* const session = PlaySession();
        if (session == nullptr || !TrafficPopulation::IsActive() || s_goldenTraffic.m_steps >= kGoldenTrafficSteps)
            return;
        // Once per world step of play, from the first, with the step's number.
        const int32_t step = session->GetWorldSteps();
        if (step == m_lastStep || step <= 0)
            return;
        if (step != m_lastStep + 1)
            ++s_goldenTraffic.m_stepsMissed;
        m_lastStep = step;
        s_goldenTraffic.m_hash.Add(float(step));
        TrafficPopulation* const traffic = TrafficPopulation::Get();
        uint32_t agents = 0;
        bool live = false;
        for (uint32_t category = 0; category < 2; ++category)
            for (uint32_t n = 0; n < traffic->GetCategoryCount(category); ++n)
            {
                const TrafficAgent* const agent = traffic->GetAgentInCategory(category, n);
                s_goldenTraffic.m_hash.Add(agent->GetPosition());
                s_goldenTraffic.m_hash.Add(agent->GetSpeed());
                live = live || (category == 0 && agent->GetLiveVehicle() != nullptr);
                ++agents;
            }
        s_goldenTraffic.m_mostAgents = std::max(s_goldenTraffic.m_mostAgents, agents);
        s_goldenTraffic.m_liveSteps += live ? 1 : 0;
        ++s_goldenTraffic.m_steps;
        if (s_goldenTraffic.m_steps == kGoldenTrafficSteps)
            PostQuitOnce(m_quit);
    }

private:
    int32_t m_lastStep = 0;
    bool m_quit = false;
};
} // namespace

TEST(TrafficGolden, TheTrafficRoundAStandingPlayerMovesTheSameWayInEveryBuild)
{
    s_goldenTraffic = GoldenTrafficSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kGoldenTrafficSecondsPerFrame), kGoldenTrafficFrameLimit, [] {
        RegisterService(&CreateOnHeap<GoldenTrafficCountdown, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    ASSERT_EQ(s_goldenTraffic.m_steps, kGoldenTrafficSteps);
    EXPECT_EQ(s_goldenTraffic.m_stepsMissed, 0) << "every step of play from the first was seen";
    EXPECT_GT(s_goldenTraffic.m_mostAgents, 4u) << "traffic was there";
    EXPECT_GE(s_goldenTraffic.m_liveSteps, 60) << "live cars drove near the player";
    // Taken with Delivery in the world from play's first step: free roam opens it as the world
    // starts, so it streams in during the play start and its car stands at the kerb beside the start
    // before play begins, where it used to stream in over play's first steps. With the missions'
    // opening pass left out, the value taken before it comes back. Free roam's texts load beside
    // its mission at the level start (its markers carry their missions' names), which moves what
    // streams in when.
    EXPECT_EQ(s_goldenTraffic.m_hash.Get(), 0x35e9bea9db269dceull) << std::hex << s_goldenTraffic.m_hash.Get();
}
