// The game run on the demo tree with a frame-stepped clock: the level start loads the era's litter
// file, and in play the plaza beside the start carries litter that the player's car can blow about.
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "world/levels/LevelData.h"
#include "world/static/Litter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kLitterRunSecondsPerFrame = 1.0 / 60.0;

/// The litter as the last game tick in play saw it.
struct LitterRunSeen
{
    int32_t m_ticksInPlay = 0;
    uint32_t m_kinds = 0;
    uint32_t m_groups = 0;
    uint32_t m_plazaPieces = 0;
    uint32_t m_disturbers = 0;
};

// Static because the watcher is created through the service registry, so the test holds no pointer
// to it and reads the results here once the run is over.
LitterRunSeen s_litterRun;

class LitterWatchingCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        const CompositeGameState* const root = GetCompositeState(EService_InGameRootState);
        Litter* const litter = GetService<Litter>(EWorldService_Litter);
        // Ticks outside play return before any write, so the figures from the last tick in play
        // survive whatever state the run ends in.
        if (root == nullptr || root->GetCurrentStateId() != EService_PlayState || litter == nullptr)
            return;
        ++s_litterRun.m_ticksInPlay;
        s_litterRun.m_kinds = litter->GetKindCount();
        s_litterRun.m_groups = litter->GetGroupsInUse();
        // Cleared on each tick, so a plaza group that has gone reads as 0 and not as its earlier
        // count.
        s_litterRun.m_plazaPieces = 0;
        for (uint32_t g = 0; g < Litter::kMaxGroups; ++g)
        {
            const LitterGroup& group = litter->GetGroup(g);
            // Finds the group by its centre, x -20 and z -400, to within 0.05 on each axis: x
            // -20.03 matches, -20.06 does not. Should two groups match, the later one's count
            // stands, as the counts are not summed.
            if (!group.IsFree() && std::fabs(group.m_centre.x + 20.0f) < 0.05f && std::fabs(group.m_centre.z + 400.0f) < 0.05f)
                s_litterRun.m_plazaPieces = group.m_resting + group.m_flying;
        }
        LitterDisturberSource* const source = litter->GetDisturberSource();
        LitterDisturber disturbers[Litter::kMaxDisturbers];
        // Only the count is kept; with no source it is 0, which fails the test's check for one
        // disturber.
        s_litterRun.m_disturbers = source != nullptr ? source->Gather(disturbers, Litter::kMaxDisturbers) : 0;
    }
};
} // namespace

TEST(LitterRun, ThePlazaBesideTheStartCarriesTheEraLitterAndThePlayersCarDisturbsIt)
{
    s_litterRun = LitterRunSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kLitterRunSecondsPerFrame), "300", [] {
        RegisterService(&CreateOnHeap<LitterWatchingCountdown, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    // Stops here if play was never reached, since the figures below would then just be their zero
    // defaults.
    ASSERT_GT(s_litterRun.m_ticksInPlay, 0);
    EXPECT_EQ(s_litterRun.m_kinds, 2u) << "the era's litter file was loaded";
    EXPECT_GE(s_litterRun.m_groups, 1u);
    EXPECT_EQ(s_litterRun.m_plazaPieces, 14u);
    EXPECT_EQ(s_litterRun.m_disturbers, 1u) << "the player's car";
}
