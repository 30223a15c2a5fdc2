// The game run over the demo data on the null backends with a clock that moves one game tick per
// frame: in play the world steps 120 times a second of game time; Escape freezes the world and a
// second Escape lets it run on; "restart" without a respawn point reloads the level and play goes
// on in the new session.
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/timing/GameClock.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/session/SessionController.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr double kSecondsPerFrame = 1.0 / 120.0;
constexpr int kHalfSecond = 60;   ///< game ticks
constexpr uint8_t kEscape = 1;

/// What the run saw.
struct SessionRunSeen
{
    int m_phase = 0;
    int m_ticks = 0;                     ///< game ticks in the current phase
    int32_t m_mark = 0;                  ///< world steps when the phase's measure began
    int32_t m_stepsInHalfSecond = -1;
    bool m_pausedByEscape = false;       ///< menu open and world frozen after the first Escape
    int32_t m_stepsWhileFrozen = -1;
    float m_fractionAtFreeze = -1.0f;
    float m_fractionWhileFrozen = -2.0f;
    float m_phaseAtFreeze = -1.0f;
    float m_phaseAtResume = -2.0f;
    bool m_resumedBySecondEscape = false;
    int32_t m_stepsInHalfSecondAfterResume = -1;
    const SessionController* m_firstSession = nullptr;
    int32_t m_stepsAtRestart = -1;
    /// The first session went: no session, another one, or its world steps counted from 0 again
    /// (a new session may take the old one's address).
    bool m_levelLeft = false;
    bool m_playAfterRestart = false;
    int32_t m_stepsAfterRestart = -1;
    bool m_quitPosted = false;
};
SessionRunSeen s_run;

SessionController* RunningSession()
{
    return PlaySession();
}

void Key(bool down)
{
    QueueScriptedKey(kEscape, down);
}

void Post(const char* text)
{
    GetService<EventDispatcher>(EService_EventDispatcher)->Post(text);
}

float Fraction()
{
    return GameClock::Get() != nullptr ? GameClock::Get()->m_interpolationFraction : -1.0f;
}

/// The countdown, updated once per game tick by the root: it plays the script.
class ScriptingCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = RunningSession();
        ++s_run.m_ticks;
        switch (s_run.m_phase)
        {
        case 0:   // into play
            if (session != nullptr && session->GetWorldSteps() > 0)
                Next(session);
            break;
        case 1:   // half a second of play, then Escape
            if (s_run.m_ticks == kHalfSecond)
            {
                s_run.m_stepsInHalfSecond = session->GetWorldSteps() - s_run.m_mark;
                Key(true);
                Next(session);
            }
            break;
        case 2:   // paused: the world stands for half a second, then Escape again
            if (s_run.m_ticks == 1)
                Key(false);
            if (s_run.m_ticks == 2)
            {
                s_run.m_pausedByEscape = session->GetPauseMenu().IsOpen() && GameFlowFlags::Get().m_worldFrozen;
                s_run.m_mark = session->GetWorldSteps();
                s_run.m_fractionAtFreeze = Fraction();
                s_run.m_phaseAtFreeze = session->GetWorldStepEntry().Phase();
            }
            if (s_run.m_ticks == 2 + kHalfSecond)
            {
                s_run.m_stepsWhileFrozen = session->GetWorldSteps() - s_run.m_mark;
                s_run.m_fractionWhileFrozen = Fraction();
                Key(true);
                Next(session);
            }
            break;
        case 3:   // running again: half a second of play, then "restart"
            if (s_run.m_ticks == 1)
                Key(false);
            if (s_run.m_ticks == 2)
            {
                s_run.m_resumedBySecondEscape = !session->GetPauseMenu().IsOpen() && !GameFlowFlags::Get().m_worldFrozen;
                s_run.m_phaseAtResume = session->GetWorldStepEntry().Phase();
                s_run.m_mark = session->GetWorldSteps();
            }
            if (s_run.m_ticks == 2 + kHalfSecond)
            {
                s_run.m_stepsInHalfSecondAfterResume = session->GetWorldSteps() - s_run.m_mark;
                s_run.m_firstSession = session;
                s_run.m_stepsAtRestart = session->GetWorldSteps();
                Post("restart");
                Next(session);
            }
            break;
        case 4:   // the level reloads; play goes on in a new session
            if (session == nullptr || session != s_run.m_firstSession ||
                session->GetWorldSteps() < s_run.m_stepsAtRestart)
                s_run.m_levelLeft = true;
            if (s_run.m_levelLeft && session != nullptr && session->GetWorldSteps() >= 10)
            {
                s_run.m_playAfterRestart = true;
                s_run.m_stepsAfterRestart = session->GetWorldSteps();
                Next(session);
            }
            break;
        default:
            if (!s_run.m_quitPosted)
            {
                s_run.m_quitPosted = true;
                Post("quit");
            }
            break;
        }
    }

private:
    static void Next(const SessionController* session)
    {
        ++s_run.m_phase;
        s_run.m_ticks = 0;
        s_run.m_mark = session != nullptr ? session->GetWorldSteps() : 0;
    }
};
} // namespace

TEST(SessionRun, PlayStepsTheWorldAt120HzEscapeFreezesAndResumesItAndRestartReloadsTheLevel)
{
    s_run = SessionRunSeen{};
    LevelData::Get().Reset();
    GameFlowFlags::Get() = GameFlowFlags{};
    // A bound well above the script's few hundred game ticks (one a frame) and the frames its two
    // level loads (with the mission free roam opens beside the start) take on a busy machine.
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kSecondsPerFrame), "5000", [] {
        RegisterService(&CreateOnHeap<ScriptingCountdown, CountdownTimer>, EService_CountdownTimer);
    });

    EXPECT_TRUE(s_run.m_quitPosted) << "the script ran to its end (phase " << s_run.m_phase << ")";
    EXPECT_NEAR(s_run.m_stepsInHalfSecond, 60, 1) << "120 world steps a second of game time";
    EXPECT_TRUE(s_run.m_pausedByEscape);
    EXPECT_EQ(s_run.m_stepsWhileFrozen, 0) << "a frozen world does not step";
    EXPECT_EQ(s_run.m_fractionWhileFrozen, s_run.m_fractionAtFreeze) << "drawing keeps its phase";
    EXPECT_TRUE(s_run.m_resumedBySecondEscape);
    EXPECT_NEAR(s_run.m_phaseAtResume, s_run.m_phaseAtFreeze, 1.0e-3f) << "the world step goes on in phase";
    EXPECT_NEAR(s_run.m_stepsInHalfSecondAfterResume, 60, 1);
    EXPECT_TRUE(s_run.m_playAfterRestart) << "play goes on after the level reloaded";
    GameFlowFlags::Get() = GameFlowFlags{};
}
