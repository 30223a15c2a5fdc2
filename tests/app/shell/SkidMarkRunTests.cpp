// The demo game run with the player's car driven by the keys: the up arrow to speed on the ring road,
// then a handbrake turn (space and the right arrow) whose rear wheels take two skid strips and lay
// marks in them, then the brake (the down arrow) and the handbrake until the car has stopped: the
// marks stay. (The strips going back to the free list once the car sleeps is the wheel effects run's.)
#include "control/player/HumanPlayer.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "effects/manager/PooledVisualEffects.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

namespace
{
constexpr double kSkidRunSecondsPerFrame = 1.0 / 15.0;
constexpr const char* kSkidRunFrameLimit = "1500";
constexpr int32_t kSkidRunSettleSteps = 60;
constexpr float kSkidRunSlideSpeed = 15.0f;
constexpr int32_t kSkidRunSlideSteps = 96;
/// World steps the stopped car is watched for.
constexpr int32_t kSkidRunStoppedSteps = 120;
constexpr int32_t kSkidRunStopLimit = 1500;
/// Below this speed the down arrow lets go (it would reverse).
constexpr float kSkidRunStoppedSpeed = 0.3f;
constexpr int32_t kStrips = PooledVisualEffects::kSkidStrips;

struct SkidRunSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_Speed,
        EPhase_Slide,
        EPhase_Stop,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    bool m_missing = false;
    int32_t m_steps = 0;
    bool m_upHeld = false;
    bool m_downHeld = false;
    bool m_rightHeld = false;
    bool m_handbrakeHeld = false;
    int32_t m_mostLent = 0;
    /// Each strip's section count when first seen lent in the slide, and at the slide's end.
    int32_t m_firstSections[kStrips] = {-1, -1, -1, -1};
    int32_t m_slideSections[kStrips] = {-1, -1, -1, -1};
    bool m_stopped = false;
    int32_t m_stoppedStep = -1;
    int32_t m_sectionsStopped[kStrips] = {-1, -1, -1, -1};
};
SkidRunSeen s_skidRun;

VehicleBody* SkidRunPlayerCar()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    CharacterInterface* const driver = player != nullptr ? player->GetCharacter() : nullptr;
    return driver != nullptr ? driver->GetCurrentVehicle() : nullptr;
}

/// Plays the keys once per game tick and notes the effects manager's strips.
class SkidRunScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SkidRunSeen& run = s_skidRun;
        SessionController* const session = PlaySession();
        VehicleBody* const car = SkidRunPlayerCar();
        if (session == nullptr || car == nullptr || car->GetDynamics() == nullptr ||
            run.m_phase == SkidRunSeen::EPhase_Done)
            return;
        const auto* const effects = dynamic_cast<const PooledVisualEffects*>(
            GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager));
        if (effects == nullptr)
        {
            run.m_missing = true;
            Finish();
            return;
        }
        const PooledVisualEffects& marks = *effects;
        const VehicleDynamics& dynamics = *car->GetDynamics();
        const int32_t steps = session->GetWorldSteps();
        run.m_steps = steps;
        switch (run.m_phase)
        {
        case SkidRunSeen::EPhase_Settle:
            if (steps >= kSkidRunSettleSteps)
                Enter(SkidRunSeen::EPhase_Speed, steps);
            break;
        case SkidRunSeen::EPhase_Speed:
            HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, true);
            if (dynamics.GetForwardSpeed() > kSkidRunSlideSpeed)
                Enter(SkidRunSeen::EPhase_Slide, steps);
            break;
        case SkidRunSeen::EPhase_Slide:
            HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, false);
            HoldScriptedKey(DemoKeys::kHandbrake, run.m_handbrakeHeld, true);
            HoldScriptedKey(DemoKeys::kRight, run.m_rightHeld, true);
            run.m_mostLent = std::max(run.m_mostLent, marks.GetLentStripCount());
            for (int32_t n = 0; n < kStrips; ++n)
            {
                if (!marks.IsStripLent(n))
                    continue;
                const int32_t sections = int32_t(marks.GetStrip(n).GetSectionCount());
                if (run.m_firstSections[n] < 0)
                    run.m_firstSections[n] = sections;
                run.m_slideSections[n] = sections;
            }
            if (steps - run.m_phaseStart >= kSkidRunSlideSteps)
                Enter(SkidRunSeen::EPhase_Stop, steps);
            break;
        case SkidRunSeen::EPhase_Stop:
            HoldScriptedKey(DemoKeys::kRight, run.m_rightHeld, false);
            // Braked to a stop, the keys are let go and the marks looked at a second later.
            if (!run.m_stopped && dynamics.GetForwardSpeed() <= kSkidRunStoppedSpeed)
            {
                run.m_stopped = true;
                run.m_stoppedStep = steps;
            }
            HoldScriptedKey(DemoKeys::kHandbrake, run.m_handbrakeHeld, !run.m_stopped);
            HoldScriptedKey(DemoKeys::kDown, run.m_downHeld, !run.m_stopped);
            if (run.m_stopped && steps - run.m_stoppedStep >= kSkidRunStoppedSteps)
            {
                for (int32_t n = 0; n < kStrips; ++n)
                    run.m_sectionsStopped[n] = int32_t(marks.GetStrip(n).GetSectionCount());
                Finish();
            }
            else if (steps - run.m_phaseStart > kSkidRunStopLimit)
                Finish();
            break;
        case SkidRunSeen::EPhase_Done:
            break;
        }
    }

private:
    static void Enter(SkidRunSeen::EPhase phase, int32_t steps)
    {
        s_skidRun.m_phase = phase;
        s_skidRun.m_phaseStart = steps;
    }
    static void Finish()
    {
        HoldScriptedKey(DemoKeys::kUp, s_skidRun.m_upHeld, false);
        HoldScriptedKey(DemoKeys::kDown, s_skidRun.m_downHeld, false);
        HoldScriptedKey(DemoKeys::kRight, s_skidRun.m_rightHeld, false);
        HoldScriptedKey(DemoKeys::kHandbrake, s_skidRun.m_handbrakeHeld, false);
        s_skidRun.m_phase = SkidRunSeen::EPhase_Done;
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }
};
} // namespace

TEST(SkidMarkRun, AHandbrakeTurnOnTheKeysLaysTwoGrowingStripsWhoseMarksStayOnceTheCarHasStopped)
{
    s_skidRun = SkidRunSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kSkidRunSecondsPerFrame), kSkidRunFrameLimit,
                        [] { RegisterService(&CreateOnHeap<SkidRunScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();

    ASSERT_FALSE(s_skidRun.m_missing) << "the effects manager";
    ASSERT_EQ(s_skidRun.m_phase, SkidRunSeen::EPhase_Done)
        << "phase " << int(s_skidRun.m_phase) << " from step " << s_skidRun.m_phaseStart << " to " << s_skidRun.m_steps;
    EXPECT_EQ(s_skidRun.m_mostLent, 2) << "the two rear wheels";
    int32_t slideStrips = 0;
    for (int32_t n = 0; n < kStrips; ++n)
    {
        if (s_skidRun.m_firstSections[n] < 0)
            continue;
        ++slideStrips;
        EXPECT_GT(s_skidRun.m_slideSections[n], s_skidRun.m_firstSections[n]) << "strip " << n << " grew";
        EXPECT_GE(s_skidRun.m_sectionsStopped[n], s_skidRun.m_slideSections[n]) << "strip " << n << " kept its marks";
        EXPECT_GT(s_skidRun.m_sectionsStopped[n], 2) << "strip " << n;
    }
    EXPECT_EQ(slideStrips, 2);
    EXPECT_TRUE(s_skidRun.m_stopped) << "the car braked to a stop";
}
