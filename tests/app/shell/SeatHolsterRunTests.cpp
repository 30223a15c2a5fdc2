// The demo game run of the player drawing in the driver's seat and leaving the weapon be: with the
// car standing and nothing to aim at, the seat's shoot key (left control) draws the era's weapon,
// which comes up raised a while; once it is down, in hand and usable and the player does nothing
// more, the drive-by puts it away 5.05 s (606 world steps) later, once, and the hands end empty.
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
#include "vehicle_use/weapons/Weapon.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

namespace
{
constexpr int32_t kHolsterSettleSteps = 60;
constexpr int32_t kHolsterTap = 8;
/// The drive-by's wait: 5.05 s of 1/120 s steps.
constexpr int32_t kHolsterWaitSteps = 606;
/// The run watches this long after the draw.
constexpr int32_t kHolsterWatchSteps = 1000;

struct SeatHolsterSeen
{
    bool m_done = false;
    int32_t m_pressedAt = -1;
    bool m_shootKey = false;
    int32_t m_drawnType = -1;
    bool m_seated = false;
    bool m_raised = false;
    bool m_wasReady = false;
    int32_t m_readyAt = -1;
    int32_t m_puttingAwayAt = -1;
    int32_t m_puttingAwayStarts = 0;
    int32_t m_emptyAt = -1;
    bool m_wasPuttingAway = false;
};
SeatHolsterSeen s_holster;

Character* HolsterPlayer()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    return player != nullptr ? dynamic_cast<Character*>(player->GetCharacter()) : nullptr;
}

class SeatHolsterScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SeatHolsterSeen& run = s_holster;
        SessionController* const session = PlaySession();
        Character* const player = HolsterPlayer();
        if (run.m_done || session == nullptr || player == nullptr || session->GetWorldSteps() == m_lastStep)
            return;
        const int32_t steps = session->GetWorldSteps();
        m_lastStep = steps;
        if (steps < kHolsterSettleSteps)
            return;
        if (run.m_pressedAt < 0)
            run.m_pressedAt = steps;
        HoldScriptedKey(DemoKeys::kLeftControl, run.m_shootKey, steps - run.m_pressedAt < kHolsterTap);
        if (const Weapon* held = player->GetHeldWeapon(); held != nullptr && run.m_drawnType < 0)
            run.m_drawnType = held->GetWeaponType();
        run.m_seated = player->GetState() == ECharacterState_Seated;
        // Ready: in hand, usable, and neither raised nor aimed (the drive-by's wait starts over
        // while it is).
        const bool ready =
            player->HasHeldWeapon() && player->CanUseWeapon() && !player->IsWeaponRaised() && !player->IsAiming();
        if (ready && !run.m_wasReady && run.m_puttingAwayAt < 0)
            run.m_readyAt = steps;
        run.m_wasReady = ready;
        run.m_raised = run.m_raised || player->IsWeaponRaised();
        const bool puttingAway = player->IsPuttingAwayWeapon();
        if (puttingAway && !run.m_wasPuttingAway)
        {
            ++run.m_puttingAwayStarts;
            if (run.m_puttingAwayAt < 0)
                run.m_puttingAwayAt = steps;
        }
        run.m_wasPuttingAway = puttingAway;
        if (run.m_drawnType >= 0 && run.m_emptyAt < 0 && !player->HasHeldWeapon())
            run.m_emptyAt = steps;
        if (steps - run.m_pressedAt >= kHolsterWatchSteps)
        {
            HoldScriptedKey(DemoKeys::kLeftControl, run.m_shootKey, false);
            run.m_done = true;
            GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
        }
    }

private:
    int32_t m_lastStep = -1;
};
} // namespace

TEST(SeatHolsterRun, AWeaponDrawnInTheSeatAndLeftBeIsPutAwayOnce505SecondsAfterItCouldBeUsed)
{
    s_holster = SeatHolsterSeen{};
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(1.0 / 60.0), "800", [] {
        RegisterService(&CreateOnHeap<SeatHolsterScript, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();
    const SeatHolsterSeen& run = s_holster;
    ASSERT_TRUE(run.m_done);
    EXPECT_TRUE(run.m_seated);
    ASSERT_GE(run.m_drawnType, 0) << "the shoot key drew in the seat";
    EXPECT_TRUE(run.m_raised) << "the draw raises the weapon a while";
    ASSERT_GE(run.m_readyAt, 0) << "the drawn weapon came down ready to use";
    ASSERT_GE(run.m_puttingAwayAt, 0) << "the weapon was put away";
    // Ready in a step the drive-by counts from; 606 more steps reach 5.05 s.
    EXPECT_NEAR(run.m_puttingAwayAt - run.m_readyAt, kHolsterWaitSteps + 1, 2);
    EXPECT_EQ(run.m_puttingAwayStarts, 1) << "once";
    EXPECT_GT(run.m_emptyAt, run.m_puttingAwayAt) << "the hands end empty";
}
