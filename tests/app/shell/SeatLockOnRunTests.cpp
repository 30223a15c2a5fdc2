// The demo game run of the player locking on from the driver's seat, on the keys and the mouse:
// with the moving traffic stopped, the people gone and the parked cars left at the kerb, the up arrow rolls the
// player's car along the road until a parked car stands ahead within reach, the down arrow stops
// it, and the right button (the seat's lock-on) draws the weapon, which comes out aimed at a parked
// car; pressed again it locks on afresh and the player's head turns to the target. Free roam's two
// people on the kerb west of the start are a mission's characters, which the aim puts before
// anything else in its cone: stopped short of them, the weapon comes out aimed at one of them;
// rolled past them, at the parked car.
#include "ai/population/traffic/TrafficAgent.h"
#include "ai/population/traffic/TrafficPopulation.h"
#include "characters/Character.h"
#include "control/player/HumanPlayer.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int32_t kLockSettleSteps = 60;
constexpr int32_t kLockTap = 8;
/// Every phase ends within this many world steps (120 a second), or the run stops.
constexpr int32_t kLockPhaseLimit = 3600;
/// A parked car the traffic has made live counts as ahead this near and within this cosine of
/// the car's heading.
constexpr float kLockAheadReach = 20.0f;
constexpr float kLockAheadCosine = 0.8f;
constexpr float kLockRollSpeed = 4.0f;
/// World steps the run watches after the lock-on press.
constexpr int32_t kLockWatchSteps = 240;
constexpr int8_t kLockRightButton = 1;
/// A mission's character counts as in the aim's cone ahead of the car within this cosine of its
/// heading (a little wider than the aim's own 0.75) and this reach.
constexpr float kLockPersonCosine = 0.7f;
constexpr float kLockPersonReach = 60.0f;

struct SeatLockSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_Roll,
        EPhase_Stop,
        EPhase_Draw,
        EPhase_LockOn,
        EPhase_Done,
    };
    /// Whether the car rolls on until no mission character stands in the cone ahead of it.
    bool m_passPeople = true;
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    bool m_up = false;
    bool m_down = false;
    bool m_right = false;
    // The parked car ahead, by its agent, and how far it stood when the car stopped.
    const TrafficAgent* m_agent = nullptr;
    float m_agentDistance = -1.0f;
    bool m_heldBefore = true;
    // After the first press: drawn and aiming at a parked car.
    int32_t m_drawn = -1;
    bool m_seated = false;
    bool m_aiming = false;
    int32_t m_aimKind = -1;
    float m_aimAhead = -1.0f;
    /// The aim's character is one of the characters on the mission target list.
    bool m_aimAtMissionPerson = false;
    // After the second press: still aiming, and looking at the target.
    bool m_aimingAfterLock = false;
    int32_t m_lockKind = -1;
    bool m_looking = false;
    bool m_lookIsAim = false;
    float m_lookCosine = -2.0f;
};
SeatLockSeen s_lock;

Character* LockPlayer()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    return player != nullptr ? dynamic_cast<Character*>(player->GetCharacter()) : nullptr;
}

/// The nearest parked car of the traffic within the reach ahead of the matrix, or null.
const TrafficAgent* ParkedAgentAhead(const Matrix44& car)
{
    TrafficPopulation* const traffic = TrafficPopulation::IsActive() ? TrafficPopulation::Get() : nullptr;
    const TrafficAgent* nearest = nullptr;
    float best = kLockAheadReach;
    for (uint32_t n = 0; traffic != nullptr && n < traffic->GetCategoryCount(TrafficPopulation::kParkedCategory); ++n)
    {
        const TrafficAgent* const agent = traffic->GetAgentInCategory(TrafficPopulation::kParkedCategory, n);
        if (agent == nullptr || agent->GetLiveVehicle() == nullptr)
            continue;
        Vector4 to = agent->GetPosition().Subtract(car.m_rows[3]);
        to.y = 0.0f;
        to.w = 0.0f;
        const float distance = to.Length3();
        if (distance > 4.0f && distance < best && to.Dot3(car.m_rows[2]) > kLockAheadCosine * distance)
        {
            best = distance;
            nearest = agent;
        }
    }
    return nearest;
}

/// The mission characters' targetable forms on the blip manager's first target list.
BlipManagerService* LockBlips()
{
    return GetService<BlipManagerService>(EWorldService_BlipManager);
}

/// A mission's character stands within the cone ahead of the car.
bool MissionPersonAhead(const Matrix44& car)
{
    BlipManagerService* const blips = LockBlips();
    for (uint32_t n = 0; blips != nullptr && n < blips->GetTargetCount(0); ++n)
    {
        const TargetableObject* const person = blips->GetTarget(0, n);
        if (person == nullptr)
            continue;
        Vector4 to = person->GetTargetPosition().Subtract(car.m_rows[3]);
        to.y = 0.0f;
        to.w = 0.0f;
        const float distance = to.Length3();
        if (distance < kLockPersonReach && to.Dot3(car.m_rows[2]) > kLockPersonCosine * distance)
            return true;
    }
    return false;
}

bool IsMissionPerson(const CharacterInterface* character)
{
    BlipManagerService* const blips = LockBlips();
    for (uint32_t n = 0; character != nullptr && blips != nullptr && n < blips->GetTargetCount(0); ++n)
    {
        const TargetableObject* const person = blips->GetTarget(0, n);
        if (person != nullptr && person->GetTargetCharacter() == character)
            return true;
    }
    return false;
}

class SeatLockScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SeatLockSeen& run = s_lock;
        SessionController* const session = PlaySession();
        Character* const player = LockPlayer();
        if (run.m_phase == SeatLockSeen::EPhase_Done || session == nullptr || player == nullptr)
            return;
        VehicleBody* const car = player->GetCurrentVehicle();
        const int32_t steps = session->GetWorldSteps();
        const int32_t in = steps - run.m_phaseStart;
        if (in > kLockPhaseLimit || car == nullptr)
        {
            run.m_failedPhase = run.m_phase;
            return Finish();
        }
        Matrix44 matrix;
        car->GetMatrix(matrix);
        const float speed = std::fabs(car->GetSpeed());
        switch (run.m_phase)
        {
        case SeatLockSeen::EPhase_Settle:
            if (steps >= kLockSettleSteps)
            {
                // Parked cars only: nothing drives along the roads and nobody walks the pavements
                // (a person nearer than the parked car would take the aim, as it should).
                if (GameWorld* world = GameWorld::Get())
                {
                    world->SetPopulationDensity(0, 0.0f);
                    world->SetPopulationDensity(2, 0.0f);
                }
                if (auto* pedestrians = GetService<PedestrianManager>(EWorldService_PedestrianManager))
                    pedestrians->ReleaseAll();
                Enter(SeatLockSeen::EPhase_Roll, steps);
            }
            break;
        case SeatLockSeen::EPhase_Roll:
            run.m_agent = run.m_passPeople && MissionPersonAhead(matrix) ? nullptr : ParkedAgentAhead(matrix);
            HoldScriptedKey(DemoKeys::kUp, run.m_up, run.m_agent == nullptr && speed < kLockRollSpeed);
            if (run.m_agent != nullptr)
                Enter(SeatLockSeen::EPhase_Stop, steps);
            break;
        case SeatLockSeen::EPhase_Stop:
            HoldScriptedKey(DemoKeys::kDown, run.m_down, speed > 0.3f);
            if (speed <= 0.3f && in >= 60)
            {
                Vector4 to = run.m_agent->GetPosition().Subtract(matrix.m_rows[3]);
                to.y = 0.0f;
                run.m_agentDistance = to.Length3();
                run.m_heldBefore = player->HasHeldWeapon();
                Enter(SeatLockSeen::EPhase_Draw, steps);
            }
            break;
        case SeatLockSeen::EPhase_Draw:
            HoldScriptedMouseButton(kLockRightButton, run.m_right, in < kLockTap);
            if (in >= kLockWatchSteps)
            {
                WatchDraw(*player, matrix);
                Enter(SeatLockSeen::EPhase_LockOn, steps);
            }
            break;
        case SeatLockSeen::EPhase_LockOn:
            HoldScriptedMouseButton(kLockRightButton, run.m_right, in < kLockTap);
            if (in >= kLockWatchSteps)
            {
                WatchLook(*player);
                Finish();
            }
            break;
        case SeatLockSeen::EPhase_Done:
            break;
        }
    }

private:
    static void WatchDraw(Character& player, const Matrix44& car)
    {
        SeatLockSeen& run = s_lock;
        run.m_seated = player.GetState() == ECharacterState_Seated;
        if (const Weapon* held = player.GetHeldWeapon())
            run.m_drawn = held->GetWeaponType();
        run.m_aiming = player.IsAiming();
        TargetRef* aim = nullptr;
        player.GetAimReference(aim);
        if (aim != nullptr && aim->IsSet())
        {
            run.m_aimKind = aim->GetKind();
            run.m_aimAhead = aim->GetPosition().Subtract(car.m_rows[3]).Dot3(car.m_rows[2]);
            run.m_aimAtMissionPerson = IsMissionPerson(aim->GetCharacter());
        }
    }
    static void WatchLook(Character& player)
    {
        SeatLockSeen& run = s_lock;
        run.m_aimingAfterLock = player.IsAiming();
        TargetRef* aim = nullptr;
        player.GetAimReference(aim);
        if (aim == nullptr || !aim->IsSet())
            return;
        run.m_lockKind = aim->GetKind();
        run.m_looking = player.IsLooking();
        const TargetRef* const look = player.GetLookTarget();
        run.m_lookIsAim = look != nullptr && look->Equals(*aim);
        // The head turns to the target: the look direction, in the character's frame, points at it
        // from the eye.
        Vector4 eye;
        player.GetEyePoint(eye);
        const Vector4 fromEye = aim->GetSmoothedPosition().Subtract(eye);
        Matrix44 draw;
        player.GetMatrix(draw);
        const Vector4 to{fromEye.Dot3(draw.m_rows[0]), fromEye.Dot3(draw.m_rows[1]), fromEye.Dot3(draw.m_rows[2]),
                         0.0f};
        const Vector4 direction = player.GetLookDirection(draw);
        const float lengths = to.Length3() * direction.Length3();
        run.m_lookCosine = lengths > 0.0f ? to.Dot3(direction) / lengths : -2.0f;
    }
    static void Enter(SeatLockSeen::EPhase phase, int32_t steps)
    {
        s_lock.m_phase = phase;
        s_lock.m_phaseStart = steps;
    }
    static void Finish()
    {
        HoldScriptedKey(DemoKeys::kUp, s_lock.m_up, false);
        HoldScriptedKey(DemoKeys::kDown, s_lock.m_down, false);
        HoldScriptedMouseButton(kLockRightButton, s_lock.m_right, false);
        s_lock.m_phase = SeatLockSeen::EPhase_Done;
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }
};

/// Runs the script; answers what it saw once it has checked it ended with a parked car ahead.
const SeatLockSeen& RunSeatLock(bool passPeople)
{
    s_lock = SeatLockSeen{};
    s_lock.m_passPeople = passPeople;
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(1.0 / 60.0), "4000", [] {
        RegisterService(&CreateOnHeap<SeatLockScript, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();
    EXPECT_EQ(s_lock.m_phase, SeatLockSeen::EPhase_Done);
    EXPECT_EQ(s_lock.m_failedPhase, -1) << "the script stopped in a phase";
    EXPECT_NE(s_lock.m_agent, nullptr) << "a parked car ahead along the road";
    return s_lock;
}
} // namespace

TEST(SeatLockOnRun, TheRightButtonInTheSeatDrawsAimsAtTheParkedCarAheadAndTheHeadTurnsToIt)
{
    const SeatLockSeen& run = RunSeatLock(true);
    ASSERT_NE(run.m_agent, nullptr);
    EXPECT_FALSE(run.m_heldBefore);
    // The first press drew the era's pistol in the seat, which came out aimed at a parked car ahead.
    EXPECT_TRUE(run.m_drawn == 0 || run.m_drawn == 7) << run.m_drawn;
    EXPECT_TRUE(run.m_seated);
    EXPECT_TRUE(run.m_aiming);
    EXPECT_EQ(run.m_aimKind, ETargetKind_TrafficAgent);
    EXPECT_GT(run.m_aimAhead, 4.0f) << "the car stood " << run.m_agentDistance << " m ahead";
    // The second press locks on afresh: still aiming, and the head turns to the target.
    EXPECT_TRUE(run.m_aimingAfterLock);
    EXPECT_EQ(run.m_lockKind, ETargetKind_TrafficAgent);
    EXPECT_TRUE(run.m_looking);
    EXPECT_TRUE(run.m_lookIsAim);
    EXPECT_GT(run.m_lookCosine, 0.9f);
}

TEST(SeatLockOnRun, StoppedShortOfTheMissionsPeopleOnTheKerbTheWeaponComesOutAimedAtOneOfThem)
{
    const SeatLockSeen& run = RunSeatLock(false);
    ASSERT_NE(run.m_agent, nullptr);
    EXPECT_TRUE(run.m_aiming);
    // The kerb person beside the road stands in the cone with the parked car: a mission's character
    // comes first.
    EXPECT_EQ(run.m_aimKind, ETargetKind_BlipTarget1);
    EXPECT_TRUE(run.m_aimAtMissionPerson);
    EXPECT_EQ(run.m_lockKind, ETargetKind_BlipTarget1);
    EXPECT_TRUE(run.m_lookIsAim);
}
