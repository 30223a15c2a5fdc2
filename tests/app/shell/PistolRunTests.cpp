// The demo game run with the player's pistol, on the keys and the mouse: out of the car, the left
// button draws the era's first weapon, the right button raises it, the left fires one round with its
// recoil clip, R fills the clip again and X puts it away; then it walks on the keys to the people
// free roam stands at the kerb.
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "characters/animation/NameKey.h"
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
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/KerbPeople.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/WalkOnKeys.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint8_t kPistolX = 45;
constexpr uint8_t kPistolR = 19;
/// The player walks up to this distance of the nearest kerb person.
constexpr float kPistolKerbStop = 4.0f;
constexpr int8_t kPistolLeftButton = 0;
constexpr int8_t kPistolRightButton = 1;
constexpr int32_t kPistolSettleSteps = 60;
constexpr int32_t kPistolPressSteps = 8;
constexpr int32_t kPistolPhaseLimit = 600;
/// World steps in a second.
constexpr int32_t kPistolStepsPerSecond = 120;

struct PistolSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_GetOut,
        EPhase_Draw,
        EPhase_Aim,
        EPhase_Fire,
        EPhase_Reload,
        EPhase_Holster,
        EPhase_ToKerb,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    bool m_fHeld = false;
    bool m_xHeld = false;
    bool m_rHeld = false;
    bool m_rightHeld = false;
    bool m_leftHeld = false;
    WalkKeys m_walkKeys;
    int32_t m_inventoryType = -2;
    int32_t m_drawnType = -2;
    int32_t m_drawSteps = -1;
    int32_t m_aimMode = -1;
    /// Steps with a weapon in hand, and those of them with the weapon at the right hand.
    int32_t m_heldSteps = 0;
    int32_t m_rightHandSteps = 0;
    uint32_t m_roundsBefore = 0;
    uint32_t m_roundsAfterShot = 0;
    int32_t m_layer2Clip = -1;
    int32_t m_expectedRecoil = -2;
    uint32_t m_roundsAfterReload = 0;
    uint32_t m_clipSize = 0;
    int32_t m_heldAfterHolster = -2;
    float m_nearestKerb = 1e9f;
    bool m_kerbReached = false;
};
PistolSeen s_pistol;

Character* PistolRunPlayer()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    return player != nullptr ? dynamic_cast<Character*>(player->GetCharacter()) : nullptr;
}

PlayerController* PistolRunController()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    return player != nullptr ? player->GetController() : nullptr;
}

/// The nearest kerb person's place; false without one.
bool NearestKerbPerson(const Vector4& at, Vector4& out)
{
    CharacterManager* const characters = CharacterManager::Get();
    if (characters == nullptr)
        return false;
    float nearest = 1e9f;
    for (size_t n = 0; n < KerbPeople::kCount; ++n)
    {
        const Character* const person = KerbPeople::Person(*characters, n);
        if (person == nullptr)
            continue;
        Vector4 position;
        person->GetPosition(position);
        const float distance = position.Subtract(at).Length3();
        if (distance < nearest)
        {
            nearest = distance;
            out = position;
        }
    }
    return nearest < 1e9f;
}

/// How near the player came to the kerb people.
void WatchPistolKerb(const Character& player)
{
    Vector4 at;
    player.GetPosition(at);
    Vector4 person;
    if (NearestKerbPerson(at, person))
        s_pistol.m_nearestKerb = std::min(s_pistol.m_nearestKerb, person.Subtract(at).Length3());
    s_pistol.m_kerbReached = s_pistol.m_nearestKerb < kPistolKerbStop;
}

class PistolScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        PistolSeen& run = s_pistol;
        SessionController* const session = PlaySession();
        Character* const player = PistolRunPlayer();
        PlayerController* const controller = PistolRunController();
        if (session == nullptr || player == nullptr || controller == nullptr || run.m_phase == PistolSeen::EPhase_Done)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t in = steps - run.m_phaseStart;
        if (in > kPistolPhaseLimit)
        {
            run.m_phaseStart = -run.m_phase;
            return Finish();
        }
        WatchPistolKerb(*player);
        const Weapon* const held = player->GetHeldWeapon();
        if (held != nullptr)
        {
            ++run.m_heldSteps;
            if (player->GetBody().m_weaponLocatorKey == ComputeNameKey("LOC_right_hand_one"))
                ++run.m_rightHandSteps;
        }
        switch (run.m_phase)
        {
        case PistolSeen::EPhase_Settle:
            if (steps >= kPistolSettleSteps)
                Enter(PistolSeen::EPhase_GetOut, steps);
            break;
        case PistolSeen::EPhase_GetOut:
            HoldScriptedKey(DemoKeys::kF, run.m_fHeld, in < kPistolPressSteps);
            if (player->GetState() == ECharacterState_OnFoot && in >= kPistolPressSteps)
            {
                run.m_inventoryType = controller->GetInventory().GetSelectedType();
                Enter(PistolSeen::EPhase_Draw, steps);
            }
            break;
        case PistolSeen::EPhase_Draw:
            HoldScriptedMouseButton(kPistolLeftButton, run.m_leftHeld, in < kPistolPressSteps);
            if (held != nullptr && in >= kPistolPressSteps)
            {
                run.m_drawnType = held->GetWeaponType();
                run.m_drawSteps = in;
                Enter(PistolSeen::EPhase_Aim, steps);
            }
            break;
        case PistolSeen::EPhase_Aim:
            Aim(*player, held, steps, in);
            break;
        case PistolSeen::EPhase_Fire:
            Fire(*player, held, steps, in);
            break;
        case PistolSeen::EPhase_Reload:
            HoldScriptedKey(kPistolR, run.m_rHeld, in < kPistolPressSteps);
            if (in >= 240 && held != nullptr)
            {
                run.m_roundsAfterReload = held->GetRoundsInClip();
                run.m_clipSize = held->GetClipSize();
                Enter(PistolSeen::EPhase_Holster, steps);
            }
            break;
        case PistolSeen::EPhase_Holster:
            HoldScriptedKey(kPistolX, run.m_xHeld, in < kPistolPressSteps);
            // The holster clip waits for the reload overlay to end, then plays whole.
            if (in >= kPistolPressSteps && (held == nullptr || in >= 5 * kPistolStepsPerSecond))
            {
                run.m_heldAfterHolster = player->GetHeldWeaponType();
                Enter(PistolSeen::EPhase_ToKerb, steps);
            }
            break;
        case PistolSeen::EPhase_ToKerb:
            ToKerb(*player);
            break;
        case PistolSeen::EPhase_Done:
            break;
        }
    }

private:
    /// The right button raises the weapon: the draw clip plays to its end before the weapon is
    /// raised, and the draw overlay to its end before a shot.
    static void Aim(const Character& player, const Weapon* held, int32_t steps, int32_t in)
    {
        PistolSeen& run = s_pistol;
        HoldScriptedMouseButton(kPistolRightButton, run.m_rightHeld, true);
        if (in >= 30 && ((player.GetBody().m_onFoot.GetFullBodyMode() == EFullBodyMode_AimStand &&
                          player.GetBody().m_onFoot.GetOverlayCountdown() == 0) ||
                         in >= 360))
        {
            run.m_aimMode = player.GetBody().m_onFoot.GetFullBodyMode();
            run.m_roundsBefore = held != nullptr ? held->GetRoundsInClip() : 0;
            Enter(PistolSeen::EPhase_Fire, steps);
        }
    }

    /// The left button fires: a round fewer and the recoil clip on the second layer.
    static void Fire(const Character& player, const Weapon* held, int32_t steps, int32_t in)
    {
        PistolSeen& run = s_pistol;
        HoldScriptedMouseButton(kPistolLeftButton, run.m_leftHeld, in < kPistolPressSteps);
        if (in == kPistolPressSteps + 4 && held != nullptr)
        {
            run.m_roundsAfterShot = held->GetRoundsInClip();
            run.m_layer2Clip = player.GetBody().m_clipHandles[OnFootAnimController::kLayer2Handle].m_animation;
            run.m_expectedRecoil = OnFootAnimController::RecoilClipOf(held->GetWeaponType());
        }
        if (in >= 60)
        {
            HoldScriptedMouseButton(kPistolRightButton, run.m_rightHeld, false);
            Enter(PistolSeen::EPhase_Reload, steps);
        }
    }

    static void ToKerb(const Character& player)
    {
        Vector4 at;
        player.GetPosition(at);
        Vector4 goal;
        const bool found = NearestKerbPerson(at, goal);
        const bool near = found && goal.Subtract(at).Length3() < kPistolKerbStop;
        WalkTowardOnKeys(s_pistol.m_walkKeys, at, goal, found && !near);
        if (s_pistol.m_kerbReached)
            Finish();
    }

    static void Enter(PistolSeen::EPhase phase, int32_t steps)
    {
        s_pistol.m_phase = phase;
        s_pistol.m_phaseStart = steps;
    }
    static void Finish()
    {
        HoldScriptedKey(DemoKeys::kF, s_pistol.m_fHeld, false);
        HoldScriptedKey(kPistolX, s_pistol.m_xHeld, false);
        HoldScriptedKey(kPistolR, s_pistol.m_rHeld, false);
        HoldScriptedMouseButton(kPistolRightButton, s_pistol.m_rightHeld, false);
        HoldScriptedMouseButton(kPistolLeftButton, s_pistol.m_leftHeld, false);
        WalkTowardOnKeys(s_pistol.m_walkKeys, Vector4{}, Vector4{}, false);
        s_pistol.m_phase = PistolSeen::EPhase_Done;
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }
};
} // namespace

TEST(PistolRun, ThePlayerDrawsAimsFiresReloadsAndHolstersOnTheKeysAndMouse)
{
    s_pistol = PistolSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(1.0 / 60.0), "2400",
                        [] { RegisterService(&CreateOnHeap<PistolScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();
    const PistolSeen& run = s_pistol;
    ASSERT_EQ(run.m_phase, PistolSeen::EPhase_Done);
    EXPECT_GE(run.m_phaseStart, 0) << "the script stopped in phase " << -run.m_phaseStart;
    // The demo gives the era's first weapon; the left button brings it into the hand within a second.
    EXPECT_TRUE(run.m_inventoryType == 0 || run.m_inventoryType == 7) << run.m_inventoryType;
    EXPECT_EQ(run.m_drawnType, run.m_inventoryType);
    EXPECT_GE(run.m_drawSteps, 0);
    EXPECT_LE(run.m_drawSteps, kPistolStepsPerSecond);
    EXPECT_GT(run.m_heldSteps, 0);
    EXPECT_EQ(run.m_rightHandSteps, run.m_heldSteps) << "drawn at the right hand's locator every step";
    // The right button raises it; the left fires one round with the recoil clip on layer 2.
    EXPECT_EQ(run.m_aimMode, EFullBodyMode_AimStand);
    EXPECT_EQ(run.m_roundsAfterShot + 1, run.m_roundsBefore);
    EXPECT_EQ(run.m_layer2Clip, run.m_expectedRecoil);
    // R fills the clip again; X puts the weapon away.
    EXPECT_EQ(run.m_roundsAfterReload, run.m_clipSize);
    EXPECT_EQ(run.m_heldAfterHolster, -1);
    // The walk on the keys reaches the kerb people.
    EXPECT_TRUE(run.m_kerbReached) << "nearest " << run.m_nearestKerb;
}
