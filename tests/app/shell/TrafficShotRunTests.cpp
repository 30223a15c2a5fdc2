// The demo game run with the player on foot shooting at a traffic car that is still virtual: out of
// the car on the F key and the pistol drawn on the left button, its round is fired through the
// game's weapon fire, as the on-foot controller fires it, from the player's eye at a car 40 to 57 m
// away that only the traffic scheduler moves; the car becomes live in the shot and the round stops
// at it.
#include "ai/population/traffic/TrafficAgent.h"
#include "ai/population/traffic/TrafficPopulation.h"
#include "characters/Character.h"
#include "control/player/HumanPlayer.h"
#include "core/app/CountdownTimer.h"
#include "core/app/WeaponFire.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "effects/marks/BulletTracers.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "render/services/VisualEffectSeams.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FixedTrafficSeed.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "vehicle_use/weapons/Weapon.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <iterator>

namespace
{
constexpr uint32_t kTrafficShotSeed = 7;
constexpr int8_t kTrafficShotLeftButton = 0;
constexpr int32_t kTrafficShotSettleSteps = 60;
constexpr int32_t kTrafficShotPressSteps = 8;
constexpr int32_t kTrafficShotPhaseLimit = 2400;
/// The nearest and farthest car the pistol's 60 m round is fired at, from the eye to its middle.
constexpr float kTrafficShotNearest = 40.0f;
constexpr float kTrafficShotFarthest = 57.0f;
/// How near the round's end comes to the car's middle when it stops at the car.
constexpr float kTrafficShotAtCar = 3.0f;

struct TrafficShotSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_GetOut,
        EPhase_Draw,
        EPhase_Shoot,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    bool m_fHeld = false;
    bool m_leftHeld = false;
    float m_distance = 0.0f;
    bool m_virtualBefore = false;
    bool m_liveAfter = false;
    float m_endFromCar = 1e9f;
    float m_endFromEye = 0.0f;
};
TrafficShotSeen s_trafficShot;

const BulletTracers* Tracers()
{
    auto* const effects = GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager);
    return effects != nullptr ? effects->GetTracers() : nullptr;
}

/// Which tracers fly.
struct TracersInFlight
{
    bool m_active[BulletTracers::kCount] = {};

    static TracersInFlight Now()
    {
        TracersInFlight flying;
        if (const BulletTracers* const tracers = Tracers())
            for (int32_t i = 0; i < BulletTracers::kCount; ++i)
                flying.m_active[i] = tracers->GetTracer(i).m_active;
        return flying;
    }
    /// The end of a tracer that flies now and did not before; false without one.
    bool NewEnd(Vector4& end) const
    {
        const BulletTracers* const tracers = Tracers();
        for (int32_t i = 0; tracers != nullptr && i < BulletTracers::kCount; ++i)
        {
            if (!m_active[i] && tracers->GetTracer(i).m_active)
            {
                end = tracers->GetTracer(i).m_end;
                return true;
            }
        }
        return false;
    }
};

/// A virtual car between the nearest and farthest shooting distance of the eye.
TrafficAgent* CarToShoot(const Vector4& eye, float& distance)
{
    if (!TrafficPopulation::IsActive())
        return nullptr;
    TrafficAgent* agents[64];
    const uint32_t count =
        TrafficPopulation::Get()->CollectNearestVirtualAgents(eye, agents, std::size(agents), kTrafficShotFarthest);
    for (uint32_t i = 0; i < count; ++i)
    {
        distance = agents[i]->GetPosition().Subtract(eye).Length3();
        if (distance >= kTrafficShotNearest && distance <= kTrafficShotFarthest)
            return agents[i];
    }
    return nullptr;
}

class TrafficShotScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        TrafficShotSeen& run = s_trafficShot;
        SessionController* const session = PlaySession();
        GameWorld* const world = GameWorld::Get();
        auto* const human = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
        Character* const player = human != nullptr ? dynamic_cast<Character*>(human->GetCharacter()) : nullptr;
        if (session == nullptr || player == nullptr || run.m_phase == TrafficShotSeen::EPhase_Done)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t in = steps - run.m_phaseStart;
        if (in > kTrafficShotPhaseLimit)
        {
            run.m_failedPhase = run.m_phase;
            return Finish();
        }
        const Weapon* const held = player->GetHeldWeapon();
        switch (run.m_phase)
        {
        case TrafficShotSeen::EPhase_Settle:
            if (steps >= kTrafficShotSettleSteps)
                Enter(TrafficShotSeen::EPhase_GetOut, steps);
            break;
        case TrafficShotSeen::EPhase_GetOut:
            HoldScriptedKey(DemoKeys::kF, run.m_fHeld, in < kTrafficShotPressSteps);
            if (player->GetState() == ECharacterState_OnFoot && in >= kTrafficShotPressSteps)
                Enter(TrafficShotSeen::EPhase_Draw, steps);
            break;
        case TrafficShotSeen::EPhase_Draw:
            HoldScriptedMouseButton(kTrafficShotLeftButton, run.m_leftHeld, in < kTrafficShotPressSteps);
            if (held != nullptr && in >= kTrafficShotPressSteps)
                Enter(TrafficShotSeen::EPhase_Shoot, steps);
            break;
        case TrafficShotSeen::EPhase_Shoot:
            if (held != nullptr)
                Shoot(*player, *held);
            break;
        case TrafficShotSeen::EPhase_Done:
            break;
        }
    }

private:
    static void Shoot(Character& player, const Weapon& held)
    {
        TrafficShotSeen& run = s_trafficShot;
        auto* const fire = GetService<WeaponFire>(EWorldService_WeaponFire);
        Vector4 eye;
        player.GetEyePoint(eye);
        float distance = 0.0f;
        TrafficAgent* const car = fire != nullptr ? CarToShoot(eye, distance) : nullptr;
        if (car == nullptr)
            return;
        run.m_distance = distance;
        run.m_virtualBefore = car->GetLiveVehicle() == nullptr;
        const Vector4 middle = car->GetPosition();
        Vector4 direction = middle.Subtract(eye);
        direction.w = 0.0f;
        direction = direction.Scale3(1.0f / direction.Length3());
        const TracersInFlight before = TracersInFlight::Now();
        fire->FireShot(eye, direction, held, &player, 0.0f, 0);
        run.m_liveAfter = car->GetLiveVehicle() != nullptr;
        Vector4 end;
        if (before.NewEnd(end))
        {
            run.m_endFromCar = end.Subtract(middle).Length3();
            run.m_endFromEye = end.Subtract(eye).Length3();
        }
        Finish();
    }
    static void Enter(TrafficShotSeen::EPhase phase, int32_t steps)
    {
        s_trafficShot.m_phase = phase;
        s_trafficShot.m_phaseStart = steps;
    }
    static void Finish()
    {
        HoldScriptedKey(DemoKeys::kF, s_trafficShot.m_fHeld, false);
        HoldScriptedMouseButton(kTrafficShotLeftButton, s_trafficShot.m_leftHeld, false);
        s_trafficShot.m_phase = TrafficShotSeen::EPhase_Done;
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }
};
} // namespace

TEST(TrafficShotRun, AVirtualCarInThePlayersLineOfFireBecomesLiveAndStopsTheRound)
{
    s_trafficShot = TrafficShotSeen{};
    LevelData::Get().Reset();
    {
        const FixedTrafficSeed seed(kTrafficShotSeed);
        RunGameOverDemoTree(FrameClockedParts(1.0 / 60.0), "6000", [] {
            RegisterService(&CreateOnHeap<TrafficShotScript, CountdownTimer>, EService_CountdownTimer);
        });
    }
    LevelData::Get().Reset();
    const TrafficShotSeen& run = s_trafficShot;
    ASSERT_EQ(run.m_phase, TrafficShotSeen::EPhase_Done);
    ASSERT_EQ(run.m_failedPhase, -1) << "the script stopped in phase " << run.m_failedPhase;
    EXPECT_GE(run.m_distance, kTrafficShotNearest);
    EXPECT_TRUE(run.m_virtualBefore);
    EXPECT_TRUE(run.m_liveAfter) << "the car in the round's path became live";
    EXPECT_LT(run.m_endFromCar, kTrafficShotAtCar) << "the round stopped at the car, " << run.m_endFromEye << " m out";
}
