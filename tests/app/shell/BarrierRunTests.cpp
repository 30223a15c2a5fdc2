// The game run on the demo tree with a frame-stepped clock: the barrier arm beside the road ahead
// of the start becomes an animated prop as its block loads, and in play its prop turns.
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "world/levels/LevelData.h"
#include "world/static/PortalVisibility.h"
#include "world/static/PropAnimators.h"
#include "world/static/WorldProps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Runs the game with a countdown timer that, on ticks in play, searches the active props for one
// standing at the barrier's known place. It stores the prop's first and latest axis, its position,
// its owner and the state of the matching static placement in a shared record. Once the axis has
// risen far enough it posts the quit, and the test then checks the record.
constexpr double kBarrierRunSecondsPerFrame = 1.0 / 60.0;
// The arm is recognised by these ground coordinates, which are compared with both the props and
// the static placements.
constexpr float kBarrierRunX = 20.0f;
constexpr float kBarrierRunZ = -412.0f;

/// The barrier's prop as the game ticks in play saw it.
struct BarrierRunSeen
{
    int32_t m_ticksInPlay = 0;
    uint32_t m_animators = 0;
    bool m_found = false;
    bool m_activated = false;
    bool m_ownedByAnimators = false;
    // Taken once, at the first sighting, as the baseline that later ticks are measured against.
    Vector4 m_firstAxis{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_lastAxis{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_lastPosition{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_quitPosted = false;
};

BarrierRunSeen s_barrierRun;
/// How far up the arm's axis turns before the run has seen it swing.
constexpr float kBarrierSwingRise = 0.01f;

/// The placement of the barrier's model in the loaded sets: its activation bit.
bool BarrierPlacementActivated(uint32_t modelId)
{
    // A missing service and a placement that is not found both give false, the same answer as a
    // placement that is not activated.
    const auto* const portals = GetService<PortalVisibility>(EWorldService_PortalVisibility);
    if (portals == nullptr)
        return false;
    for (uint32_t s = 0; s < portals->GetSetCount(); ++s)
    {
        const VisibilitySet& set = portals->GetSet(s);
        for (uint32_t i = 0; i < set.GetInstanceCount(); ++i)
        {
            Matrix44 placed;
            set.GetBlock().GetPlacement(i).GetMatrix(placed);
            // The model alone could match another placement of the same kind, so the position must
            // agree too, within 0.05: an x of 20.04 matches, 20.06 does not.
            if (set.GetBlock().GetPlacement(i).GetModelId() == modelId && std::fabs(placed.m_rows[3].x - kBarrierRunX) < 0.05f && std::fabs(placed.m_rows[3].z - kBarrierRunZ) < 0.05f)
                return set.IsActivated(i);
        }
    }
    return false;
}

class BarrierWatchingCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        const CompositeGameState* const root = GetCompositeState(EService_InGameRootState);
        const auto* const animators = GetService<PropAnimators>(EWorldService_PropAnimators);
        const auto* const props = GetService<WorldProps>(EWorldService_WorldProps);
        // Ticks outside play, or before both services exist, are not counted and leave the record
        // as it was.
        if (root == nullptr || root->GetCurrentStateId() != EService_PlayState || animators == nullptr || props == nullptr)
            return;
        ++s_barrierRun.m_ticksInPlay;
        s_barrierRun.m_animators = animators->GetActiveCount();
        for (const Prop* prop = props->GetActiveHead(); prop != nullptr; prop = prop->m_next)
        {
            const Matrix44 matrix = props->GetMatrix(*prop);
            // Row 3 holds the position. Height is ignored, and the tolerance of 0.5 is wider than
            // the one used for the static placement.
            if (std::fabs(matrix.m_rows[3].x - kBarrierRunX) > 0.5f || std::fabs(matrix.m_rows[3].z - kBarrierRunZ) > 0.5f)
                continue;
            if (!s_barrierRun.m_found)
                s_barrierRun.m_firstAxis = matrix.m_rows[0];
            s_barrierRun.m_found = true;
            // Compares addresses: the prop's owner must be this very animator service.
            s_barrierRun.m_ownedByAnimators = prop->m_owner == animators;
            s_barrierRun.m_lastAxis = matrix.m_rows[0];
            s_barrierRun.m_lastPosition = matrix.m_rows[3];
            // The prop's own model id leads back to the static placement it was made from.
            s_barrierRun.m_activated = BarrierPlacementActivated(prop->m_description.m_modelId);
        }
        // At the first sighting both axes are equal, so the run cannot end on that tick. From a
        // first height of 0, a later 0.02 ends it and 0.005 does not.
        if (s_barrierRun.m_found && s_barrierRun.m_lastAxis.y > s_barrierRun.m_firstAxis.y + kBarrierSwingRise)
            PostQuitOnce(s_barrierRun.m_quitPosted);
    }
};
} // namespace

TEST(BarrierRun, TheBarrierArmBecomesAnAnimatedPropAndTurnsInPlay)
{
    // Clears the found flag, without which the baseline axis would be carried over from an earlier
    // run.
    s_barrierRun = BarrierRunSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kBarrierRunSecondsPerFrame), kRunQuitFrameBound, [] {
        RegisterService(&CreateOnHeap<BarrierWatchingCountdown, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    EXPECT_TRUE(s_barrierRun.m_quitPosted) << "the run ended by its frame bound after " << s_barrierRun.m_ticksInPlay
                                           << " ticks of play without the arm swinging up";
    // With no ticks in play the record holds just its starting values, so the remaining checks
    // stop here.
    ASSERT_GT(s_barrierRun.m_ticksInPlay, 0);
    EXPECT_GE(s_barrierRun.m_animators, 1u);
    EXPECT_TRUE(s_barrierRun.m_activated) << "the placement left the static world";
    // The axis and position below are real readings only if the prop was found; otherwise they are
    // still zero.
    ASSERT_TRUE(s_barrierRun.m_found) << "a prop stands where the barrier was placed";
    EXPECT_TRUE(s_barrierRun.m_ownedByAnimators);
    EXPECT_GT(s_barrierRun.m_lastAxis.y, s_barrierRun.m_firstAxis.y + kBarrierSwingRise) << "the arm swung up";
    // Much tighter than the 0.5 used in the search, so this shows that the arm turns without its
    // position shifting in x.
    EXPECT_NEAR(s_barrierRun.m_lastPosition.x, kBarrierRunX, 1e-3f) << "about its middle";
}
