// The demo game run with the era's pistol drawn twice, on the keys and the mouse: out of the car the
// left button draws it, X puts it away, the left button draws it again; raised with the right
// button it is fired until the clip is empty, R fills the clip again from the pistol's unlimited
// rounds, and the swap key still offers the pistol.
#include "characters/Character.h"
#include "characters/onfoot/OnFootAnimController.h"
#include "control/player/HumanPlayer.h"
#include "control/player/PlayerController.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

namespace
{
// Plays a scripted run of the game in which a timer service doubles as the player's hands: each
// update looks at the player's state, holds or releases a key or button, and moves to the next
// phase once that state shows the input took effect. What it sees goes into one shared record,
// which the test checks after the run has ended. Time is counted in world steps from the start of
// the current phase, and a phase that overruns ends the script early with its number recorded.
// Ending posts the quit event, so the run does not wait for its own limit.
constexpr uint8_t kRedrawX = 45;
constexpr uint8_t kRedrawR = 19;
constexpr uint8_t kRedrawPeriod = 52;
constexpr int8_t kRedrawLeftButton = 0;
constexpr int8_t kRedrawRightButton = 1;
constexpr int32_t kRedrawSettleSteps = 60;
constexpr int32_t kRedrawPressSteps = 8;
/// A shot's press and the wait after it, past the pistol's cooldown and the recoil clip.
constexpr int32_t kRedrawShotSteps = 60;
// Also bounds the emptying phase: 1200 / 60 leaves room for 20 trigger pulls, so a clip needing
// more would end the script as a failure.
constexpr int32_t kRedrawPhaseLimit = 1200;

// Starting values are ones a good run must replace, so a phase that never recorded its result
// fails the checks instead of passing by accident.
struct RedrawSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_GetOut,
        EPhase_Draw,
        EPhase_Holster,
        EPhase_DrawAgain,
        EPhase_Aim,
        EPhase_Empty,
        EPhase_Reload,
        EPhase_Swap,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    // -1 means no phase overran; 0 can't serve, since it is EPhase_Settle.
    int32_t m_failedPhase = -1;
    bool m_fHeld = false;
    bool m_xHeld = false;
    bool m_rHeld = false;
    bool m_periodHeld = false;
    bool m_rightHeld = false;
    bool m_leftHeld = false;
    int32_t m_pistolType = -2;
    int32_t m_redrawnType = -2;
    int32_t m_shots = 0;
    // Only ever changes from 99 to 0, once the held weapon's clip is seen empty.
    uint32_t m_roundsEmptied = 99;
    uint32_t m_roundsAfterReload = 0;
    uint32_t m_clipSize = 0;
    int32_t m_offeredType = -2;
    bool m_offeredUsable = false;
};
// Kept at file scope because the game run creates the script itself, leaving the test no instance
// to read from.
RedrawSeen s_redraw;

HumanPlayer* RedrawPlayer()
{
    GameWorld* const world = GameWorld::Get();
    return world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
}

// Registered in place of the ordinary countdown timer, which gets it an update from the running
// game without a hook of its own.
class RedrawScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        RedrawSeen& run = s_redraw;
        SessionController* const session = PlaySession();
        HumanPlayer* const human = RedrawPlayer();
        Character* const player = human != nullptr ? dynamic_cast<Character*>(human->GetCharacter()) : nullptr;
        PlayerController* const controller = human != nullptr ? human->GetController() : nullptr;
        // Until the session, player and controller exist there is nothing to drive. Done also
        // returns here, so updates arriving after the quit event press nothing and post no second
        // one.
        if (session == nullptr || player == nullptr || controller == nullptr || run.m_phase == RedrawSeen::EPhase_Done)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t in = steps - run.m_phaseStart;
        if (in > kRedrawPhaseLimit)
        {
            // Must be stored before Finish, which overwrites the phase with Done.
            run.m_failedPhase = run.m_phase;
            return Finish();
        }
        const Weapon* const held = player->GetHeldWeapon();
        const OnFootAnimController& onFoot = player->GetBody().m_onFoot;
        // Stand mode with no overlay left to play. Waiting for both keeps the next input from
        // landing while a draw or holster clip is still running.
        const bool standing = onFoot.GetFullBodyMode() == EFullBodyMode_Stand && onFoot.GetOverlayCountdown() == 0;
        switch (run.m_phase)
        {
        case RedrawSeen::EPhase_Settle:
            if (steps >= kRedrawSettleSteps)
                Enter(RedrawSeen::EPhase_GetOut, steps);
            break;
        case RedrawSeen::EPhase_GetOut:
            // Held for steps 0 to 7 and released from 8. The phase can't be left before step 8,
            // and this call comes first, so the key is already up when the next phase begins.
            HoldScriptedKey(DemoKeys::kF, run.m_fHeld, in < kRedrawPressSteps);
            if (player->GetState() == ECharacterState_OnFoot && in >= kRedrawPressSteps && standing)
            {
                run.m_pistolType = controller->GetInventory().GetSelectedType();
                Enter(RedrawSeen::EPhase_Draw, steps);
            }
            break;
        case RedrawSeen::EPhase_Draw:
            HoldScriptedMouseButton(kRedrawLeftButton, run.m_leftHeld, in < kRedrawPressSteps);
            if (held != nullptr && in >= kRedrawPressSteps && standing)
                Enter(RedrawSeen::EPhase_Holster, steps);
            break;
        case RedrawSeen::EPhase_Holster:
            HoldScriptedKey(kRedrawX, run.m_xHeld, in < kRedrawPressSteps);
            if (held == nullptr && in >= kRedrawPressSteps && standing)
                Enter(RedrawSeen::EPhase_DrawAgain, steps);
            break;
        case RedrawSeen::EPhase_DrawAgain:
            HoldScriptedMouseButton(kRedrawLeftButton, run.m_leftHeld, in < kRedrawPressSteps);
            if (held != nullptr && in >= kRedrawPressSteps && standing)
            {
                run.m_redrawnType = held->GetWeaponType();
                Enter(RedrawSeen::EPhase_Aim, steps);
            }
            break;
        case RedrawSeen::EPhase_Aim:
            HoldScriptedMouseButton(kRedrawRightButton, run.m_rightHeld, true);
            if (in >= 30 && onFoot.GetFullBodyMode() == EFullBodyMode_AimStand && onFoot.GetOverlayCountdown() == 0)
                Enter(RedrawSeen::EPhase_Empty, steps);
            break;
        case RedrawSeen::EPhase_Empty:
        {
            // Position within the current pull: at in = 130 it is 10, so the third pull has
            // already been released.
            const int32_t inShot = in % kRedrawShotSteps;
            HoldScriptedMouseButton(kRedrawLeftButton, run.m_leftHeld, inShot < kRedrawPressSteps);
            // Counts a pull only when an update lands exactly on its first step with rounds left.
            // If the step count has moved on by the first update of this phase, the opening pull
            // goes uncounted, so the test asks only for more than zero.
            if (inShot == 0 && held != nullptr && held->GetRoundsInClip() > 0)
                ++run.m_shots;
            if (held != nullptr && held->GetRoundsInClip() == 0)
                run.m_roundsEmptied = 0;
            // Leaves on the last step of a pull, not as soon as the clip is empty, so the final
            // shot's recoil is over and the left button is up before R is pressed.
            if (inShot == kRedrawShotSteps - 1 && run.m_roundsEmptied == 0)
            {
                HoldScriptedMouseButton(kRedrawRightButton, run.m_rightHeld, false);
                Enter(RedrawSeen::EPhase_Reload, steps);
            }
            break;
        }
        case RedrawSeen::EPhase_Reload:
            HoldScriptedKey(kRedrawR, run.m_rHeld, in < kRedrawPressSteps);
            // Waits a fixed time instead of polling for a full clip, so a reload that does nothing
            // shows up as a wrong round count, not as an overrun phase.
            if (in >= 240 && held != nullptr)
            {
                run.m_roundsAfterReload = held->GetRoundsInClip();
                run.m_clipSize = held->GetClipSize();
                Enter(RedrawSeen::EPhase_Swap, steps);
            }
            break;
        case RedrawSeen::EPhase_Swap:
            HoldScriptedKey(kRedrawPeriod, run.m_periodHeld, in < kRedrawPressSteps);
            if (in >= kRedrawPressSteps + 2)
            {
                const WeaponInventory& inventory = controller->GetInventory();
                run.m_offeredType = inventory.GetPendingType();
                run.m_offeredUsable = inventory.GetPending() != nullptr && inventory.IsUsable(*inventory.GetPending());
                Finish();
            }
            break;
        case RedrawSeen::EPhase_Done:
            break;
        }
    }

private:
    // Takes effect on the next update, where the steps within the phase count from zero again.
    static void Enter(RedrawSeen::EPhase phase, int32_t steps)
    {
        s_redraw.m_phase = phase;
        s_redraw.m_phaseStart = steps;
    }
    // Releases every input whatever the phase, since an overrun can stop the script with a button
    // still down, such as the right one while aiming.
    static void Finish()
    {
        HoldScriptedKey(DemoKeys::kF, s_redraw.m_fHeld, false);
        HoldScriptedKey(kRedrawX, s_redraw.m_xHeld, false);
        HoldScriptedKey(kRedrawR, s_redraw.m_rHeld, false);
        HoldScriptedKey(kRedrawPeriod, s_redraw.m_periodHeld, false);
        HoldScriptedMouseButton(kRedrawRightButton, s_redraw.m_rightHeld, false);
        HoldScriptedMouseButton(kRedrawLeftButton, s_redraw.m_leftHeld, false);
        s_redraw.m_phase = RedrawSeen::EPhase_Done;
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }
};
} // namespace

TEST(PistolRedrawRun, ThePistolDrawnASecondTimeStillReloadsAndIsStillOffered)
{
    // Clears what an earlier run in the same process left, including a Done phase that would stop
    // the script at once.
    s_redraw = RedrawSeen{};
    LevelData::Get().Reset();
    // Named so that it lives until the test ends; an unnamed temporary would be gone before the
    // run starts.
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(1.0 / 60.0), "4000",
                        [] { RegisterService(&CreateOnHeap<RedrawScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();
    const RedrawSeen& run = s_redraw;
    // Fails when the run ended before the script did; the next check covers a script that stopped
    // itself on an overrun phase.
    ASSERT_EQ(run.m_phase, RedrawSeen::EPhase_Done);
    ASSERT_EQ(run.m_failedPhase, -1) << "the script stopped in phase " << run.m_failedPhase;
    EXPECT_TRUE(run.m_pistolType == 0 || run.m_pistolType == 7) << run.m_pistolType;
    EXPECT_EQ(run.m_redrawnType, run.m_pistolType);
    // The second draw's clip emptied shot by shot...
    EXPECT_GT(run.m_shots, 0);
    EXPECT_EQ(run.m_roundsEmptied, 0u);
    // ...and R fills it again: the pistol's rounds never run out.
    ASSERT_GT(run.m_clipSize, 0u);
    // Both counts start at 0 and would match without any reload, which is why the clip size is
    // first required to be above zero.
    EXPECT_EQ(run.m_roundsAfterReload, run.m_clipSize);
    // The swap key still offers the pistol, usable.
    EXPECT_EQ(run.m_offeredType, run.m_pistolType);
    EXPECT_TRUE(run.m_offeredUsable);
}
