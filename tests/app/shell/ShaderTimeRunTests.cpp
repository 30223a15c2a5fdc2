// The game run on the demo tree with the real renderer on the null backend: each drawn game view
// sets the renderer's shader time to the world steps taken so far, in seconds, so animated and
// scrolling materials move with the world and stop with it.
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "render/core/RendererState.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace
{
/// One look in play: the world steps taken and the shader time the last drawn view set.
struct ShaderTimeSample
{
    int32_t m_worldSteps = 0;
    float m_shaderTime = 0.0f;
};

std::vector<ShaderTimeSample> s_shaderTimeSamples;
/// The most world steps a frame of this run catches up on.
constexpr int kShaderTimeStepsPerFrameAtMost = 8;

/// Notes the clock and the shader time at every world step of play.
class ShaderTimeCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        const CompositeGameState* const root = GetCompositeState(EService_InGameRootState);
        const GameClock* const clock = GameClock::Get();
        if (root == nullptr || root->GetCurrentStateId() != EService_PlayState || clock == nullptr)
            return;
        s_shaderTimeSamples.push_back({clock->m_worldTickCount, GetRendererState().GetShaderTime()});
    }
};
} // namespace

TEST(ShaderTimeRun, TheShaderTimeFollowsTheWorldSteps)
{
    s_shaderTimeSamples.clear();
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(1.0 / 120.0), "60", [] {
        RegisterService(&CreateOnHeap<ShaderTimeCountdown, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    ASSERT_GE(s_shaderTimeSamples.size(), 10u) << "play ran a few steps";
    ASSERT_GT(s_shaderTimeSamples.back().m_worldSteps, 60);
    std::set<int> seen;
    for (const ShaderTimeSample& sample : s_shaderTimeSamples)
    {
        // The view drawn since the previous frame set the time from the steps taken then: a
        // whole number of 120ths of a second, at most the steps of one frame behind.
        const float steps = sample.m_shaderTime * 120.0f;
        EXPECT_NEAR(steps, std::round(steps), 0.01f) << "at step " << sample.m_worldSteps;
        EXPECT_LE(steps, float(sample.m_worldSteps)) << "at step " << sample.m_worldSteps;
        if (sample.m_worldSteps > kShaderTimeStepsPerFrameAtMost)
        {
            EXPECT_GE(steps, float(sample.m_worldSteps - kShaderTimeStepsPerFrameAtMost))
                << "at step " << sample.m_worldSteps;
        }
        seen.insert(int(std::round(steps)));
    }
    EXPECT_GE(seen.size(), 20u) << "the time moved on from frame to frame";
}
