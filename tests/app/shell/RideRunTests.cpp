// The demo game run with the player at the wheel of the demo car, on the keys: the up arrow drives
// it, the left arrow and then the right arrow steer it, and the seated pose follows the wheel to one
// side of its middle and then the other; let go, the car rolls to a stop and the player looks about.
#include "characters/Character.h"
#include "control/player/HumanPlayer.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Plays a ride through a scripted timer that the game itself updates, and checks afterwards what
// the script saw. On each update the script reads the session's world steps, moves through its
// phases in a fixed order, holds or releases the arrow keys and samples the player's ride state.
// The samples go to a file-wide record, since the timer is created through the service registry
// and the test holds no pointer to it. The test clears that record before the run and reads it
// once the run has returned.
constexpr double kRideSecondsPerFrame = 1.0 / 60.0;
constexpr int32_t kRideSettleSteps = 60;
/// World steps (120 a second) of each phase.
constexpr int32_t kRideDriveSteps = 240;
constexpr int32_t kRideSteerSteps = 120;
// The phases add up to 60 + 240 + 120 + 120 + 600 = 1140 world steps, 9.5 seconds or about 570
// frames at 60 a second, so the run's limit of 1200 frames leaves room for the start.
constexpr int32_t kRideRollSteps = 600;

struct RideSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_Drive,
        EPhase_Left,
        EPhase_Right,
        EPhase_Roll,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    bool m_upHeld = false;
    bool m_leftHeld = false;
    bool m_rightHeld = false;
    int32_t m_modeDriving = -1;
    int32_t m_wheelClip = -1;
    // Both start at the middle, 0.5, which meets neither the 0.6 nor the 0.4 bound, so a phase
    // that was never sampled cannot pass the test.
    float m_phaseLeft = 0.5f;
    float m_phaseRight = 0.5f;
    bool m_headFidget = false;
};
RideSeen s_ride;

// Null until the world, a human player in slot 0 and that player's character all exist; the script
// waits through those updates.
Character* RideRunPlayer()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    return player != nullptr ? dynamic_cast<Character*>(player->GetCharacter()) : nullptr;
}

class RideScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        RideSeen& run = s_ride;
        SessionController* const session = PlaySession();
        Character* const player = RideRunPlayer();
        if (session == nullptr || player == nullptr || run.m_phase == RideSeen::EPhase_Done)
            return;
        const int32_t steps = session->GetWorldSteps();
        // Counted from the step at which the phase was entered, so a phase that ends late does not
        // shorten the next.
        const int32_t in = steps - run.m_phaseStart;
        const CharacterBody& b = player->GetBody();
        const float phase =
            b.m_clipHandles[0].m_handle.IsValid() ? b.m_clipHandles[0].m_handle.GetPhase() : -1.0f;
        switch (run.m_phase)
        {
        case RideSeen::EPhase_Settle:
            if (steps >= kRideSettleSteps)
                Enter(RideSeen::EPhase_Drive, steps);
            break;
        case RideSeen::EPhase_Drive:
            // The up key stays held through both steering phases and is let go only when the roll
            // begins.
            HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, true);
            if (in >= kRideDriveSteps)
            {
                // Sampled before any steering key goes down, so mode and clip are those of driving
                // straight on.
                run.m_modeDriving = b.m_carRide.GetMode();
                run.m_wheelClip = b.m_clipHandles[0].m_animation;
                Enter(RideSeen::EPhase_Left, steps);
            }
            break;
        case RideSeen::EPhase_Left:
            HoldScriptedKey(DemoKeys::kLeft, run.m_leftHeld, true);
            if (in >= kRideSteerSteps)
            {
                // The pose was read at the top of this update, with the key still down after a
                // second of steering.
                run.m_phaseLeft = phase;
                HoldScriptedKey(DemoKeys::kLeft, run.m_leftHeld, false);
                Enter(RideSeen::EPhase_Right, steps);
            }
            break;
        case RideSeen::EPhase_Right:
            HoldScriptedKey(DemoKeys::kRight, run.m_rightHeld, true);
            if (in >= kRideSteerSteps)
            {
                run.m_phaseRight = phase;
                HoldScriptedKey(DemoKeys::kRight, run.m_rightHeld, false);
                HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, false);
                Enter(RideSeen::EPhase_Roll, steps);
            }
            break;
        case RideSeen::EPhase_Roll:
            // Latched, because the overlay may have ended again by the last step of the roll.
            run.m_headFidget = run.m_headFidget || b.m_carRide.GetOverlayChannel(1) == 1;
            if (in >= kRideRollSteps)
                Finish();
            break;
        case RideSeen::EPhase_Done:
            break;
        }
    }

private:
    static void Enter(RideSeen::EPhase phase, int32_t steps)
    {
        s_ride.m_phase = phase;
        s_ride.m_phaseStart = steps;
    }
    static void Finish()
    {
        HoldScriptedKey(DemoKeys::kUp, s_ride.m_upHeld, false);
        HoldScriptedKey(DemoKeys::kLeft, s_ride.m_leftHeld, false);
        HoldScriptedKey(DemoKeys::kRight, s_ride.m_rightHeld, false);
        // Set before the quit is posted, so any later update returns early and presses no more
        // keys.
        s_ride.m_phase = RideSeen::EPhase_Done;
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }
};
} // namespace

TEST(RideRun, TheDriversPoseTurnsTheWheelBothWaysOnTheArrowKeys)
{
    // Without this a repeated run in the same process would begin in the done phase.
    s_ride = RideSeen{};
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kRideSecondsPerFrame), "1200",
                        [] { RegisterService(&CreateOnHeap<RideScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();
    const RideSeen& run = s_ride;
    // A run cut off by the frame limit stops in an earlier phase, and its samples would mean
    // nothing.
    ASSERT_EQ(run.m_phase, RideSeen::EPhase_Done);
    EXPECT_EQ(run.m_modeDriving, ECarRideMode_WheelSeated);
    EXPECT_TRUE(run.m_wheelClip == CarRideController::kWheelAnimation ||
                run.m_wheelClip == CarRideController::kWheelAnimationAlternative)
        << run.m_wheelClip;
    // One arrow turns the wheel to one side of its middle, the other to the other side.
    EXPECT_GT(std::max(run.m_phaseLeft, run.m_phaseRight), 0.6f);
    // Taking the larger and the smaller leaves open which arrow raises the phase: 0.7 and 0.3 pass
    // in either order, 0.7 and 0.5 do not.
    EXPECT_LT(std::min(run.m_phaseLeft, run.m_phaseRight), 0.4f);
    EXPECT_TRUE(run.m_headFidget) << "standing, the driver looks about";
}
