// The demo game run with the player on foot shooting at a traffic car that is still virtual: out of
// the car on the F key, the pistol drawn on the left button, free aim taken on the middle button,
// the player turns and pitches its aim by the mouse onto the middle of a car 40 to 57 m away that
// only the traffic scheduler moves (beyond the on-foot auto-aim's reach) and fires on the left
// button; the car becomes live in the shot, the round stops on its body, the car's damage rises and
// the impact sounds and shows where the round stopped.
#include "ai/population/traffic/TrafficAgent.h"
#include "ai/population/traffic/TrafficPopulation.h"
#include "characters/Character.h"
#include "control/player/HumanPlayer.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "effects/marks/BulletTracers.h"
#include "effects/particles/ParticleEffectFileLibrary.h"
#include "effects/particles/ParticleEffectInstance.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "render/services/VisualEffectSeams.h"
#include "sound/game/PositionalSounds.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/FixedTrafficSeed.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicle_use/weapons/fire/WeaponFireService.h"
#include "physics/world/PhysicsBody.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
constexpr uint32_t kTrafficShotSeed = 7;
constexpr int8_t kTrafficShotLeftButton = 0;
/// The middle button: free aim.
constexpr int8_t kTrafficShotMiddleButton = 2;
constexpr int32_t kTrafficShotSettleSteps = 60;
constexpr int32_t kTrafficShotPressSteps = 8;
constexpr int32_t kTrafficShotPhaseLimit = 2400;
/// The nearest and farthest car the pistol's 60 m round is fired at, from the eye to its middle.
constexpr float kTrafficShotNearest = 40.0f;
constexpr float kTrafficShotFarthest = 57.0f;
/// How near the round's end comes to the car's middle when it stops at the car.
constexpr float kTrafficShotAtCar = 3.0f;
/// The turn and pitch of one mouse count on foot at the default sensitivity (radians).
constexpr float kTrafficShotYawPerCount = 0.005f;
constexpr float kTrafficShotPitchPerCount = 0.004f * 1.15f;
/// The most counts the hand moves the mouse in one step, the share of the error it moves by, and
/// the error in radians at which it presses the button.
constexpr float kTrafficShotMostCounts = 40.0f;
constexpr float kTrafficShotGain = 0.3f;
constexpr float kTrafficShotOnTarget = 0.006f;
constexpr int32_t kTrafficShotSteadySteps = 6;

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

struct TrafficShotSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_GetOut,
        EPhase_Draw,
        EPhase_FreeAim,
        EPhase_Aim,
        EPhase_Shoot,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    bool m_fHeld = false;
    bool m_leftHeld = false;
    bool m_middleHeld = false;
    TrafficAgent* m_car = nullptr;
    int32_t m_steady = 0;
    TracersInFlight m_before;
    float m_distance = 0.0f;
    bool m_virtualBefore = false;
    bool m_liveAfter = false;
    float m_endFromCar = 1e9f;
    float m_endFromEye = 0.0f;
    /// Whether the round's end lies on the live car's body, inside its bounds.
    bool m_endOnBody = false;
    float m_damage = 0.0f;
    /// How far from the round's end the nearest impact sound and impact effect start.
    float m_soundFromEnd = 1e9f;
    float m_effectFromEnd = 1e9f;
};
TrafficShotSeen s_trafficShot;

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

/// How far from a point the nearest playing bullet-impact sound is.
float NearestImpactSound(const Vector4& point)
{
    float nearest = 1e9f;
    if (const auto* const sounds = GetService<PositionalSounds>(EService_PositionalSounds))
        for (int i = 0; i < PositionalSounds::kObjectHandles; ++i)
            if (sounds->GetObjectHandle(i).IsPlaying())
                nearest = std::min(nearest, sounds->GetObjectHandle(i).GetPosition().Subtract(point).Length3());
    return nearest;
}

/// How far from a point the nearest running bullet-impact effect is.
float NearestImpactEffect(const Vector4& point)
{
    float nearest = 1e9f;
    const auto* const library = dynamic_cast<const ParticleEffectFileLibrary*>(
        GetService<ParticleEffectLibrary>(EWorldService_ParticleEffectLibrary));
    for (const ParticleEffectInstance* effect = library != nullptr ? library->GetLiveInstances().m_first : nullptr;
         effect != nullptr; effect = effect->m_next)
        if (effect->GetDefinitionId() == WeaponFireService::kImpactEffect)
            nearest = std::min(nearest, effect->GetPosition().Subtract(point).Length3());
    return nearest;
}

/// Whether a point lies within a body's bounds, give or take a centimetre.
bool IsOnBody(const PhysicsBody* body, const Vector4& point)
{
    constexpr float kSlack = 0.01f;
    return body != nullptr && point.x > body->m_aabbMin.x - kSlack && point.x < body->m_aabbMax.x + kSlack &&
           point.y > body->m_aabbMin.y - kSlack && point.y < body->m_aabbMax.y + kSlack &&
           point.z > body->m_aabbMin.z - kSlack && point.z < body->m_aabbMax.z + kSlack;
}

/// The middle of a car's box: its position is on the ground under it.
Vector4 CarMiddle(const TrafficAgent& car)
{
    Vector4 middle = car.GetPosition();
    middle.y += 0.5f * car.GetHeight();
    return middle;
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
                Enter(TrafficShotSeen::EPhase_FreeAim, steps);
            break;
        case TrafficShotSeen::EPhase_FreeAim:
            HoldScriptedMouseButton(kTrafficShotMiddleButton, run.m_middleHeld, in < kTrafficShotPressSteps);
            if (in >= kTrafficShotPressSteps)
                ChooseCar(*player, steps);
            break;
        case TrafficShotSeen::EPhase_Aim:
            Aim(*player, steps);
            break;
        case TrafficShotSeen::EPhase_Shoot:
            Shoot(*player, in);
            break;
        case TrafficShotSeen::EPhase_Done:
            break;
        }
    }

private:
    static void ChooseCar(Character& player, int32_t steps)
    {
        TrafficShotSeen& run = s_trafficShot;
        Vector4 eye;
        player.GetEyePoint(eye);
        run.m_car = CarToShoot(eye, run.m_distance);
        if (run.m_car != nullptr)
            Enter(TrafficShotSeen::EPhase_Aim, steps);
    }
    /// The hand on the mouse: it turns and pitches the facing toward the car's middle and, once the
    /// facing has stayed on it a few steps, presses the fire button.
    static void Aim(Character& player, int32_t steps)
    {
        TrafficShotSeen& run = s_trafficShot;
        Vector4 eye;
        player.GetEyePoint(eye);
        Vector4 toCar = CarMiddle(*run.m_car).Subtract(eye);
        toCar.w = 0.0f;
        const float ground = std::hypot(toCar.x, toCar.z);
        const Vector4 forward = player.GetBody().m_worldMatrix.m_rows[2];
        const float yawError = WrappedAngle(std::atan2(toCar.x, toCar.z) - std::atan2(forward.x, forward.z));
        // The turn angle tilts the facing down.
        const float pitchError = -std::atan2(toCar.y, ground) - player.GetTurnAngle();
        const float dx = std::clamp(-yawError / kTrafficShotYawPerCount * kTrafficShotGain, -kTrafficShotMostCounts,
                                    kTrafficShotMostCounts);
        const float dy = std::clamp(pitchError / kTrafficShotPitchPerCount * kTrafficShotGain, -kTrafficShotMostCounts,
                                    kTrafficShotMostCounts);
        static_cast<ScriptedKeyboardMouseDevice&>(GetPlatform()->GetKeyboardMouse())
            .QueueMouse(
                MouseEvent{int32_t(std::lround(dx)), int32_t(std::lround(dy)), 0, MouseEvent::kNoMouseButton, false});
        const bool onTarget =
            std::fabs(yawError) < kTrafficShotOnTarget && std::fabs(pitchError) < kTrafficShotOnTarget;
        run.m_steady = onTarget ? run.m_steady + 1 : 0;
        if (run.m_steady < kTrafficShotSteadySteps)
            return;
        run.m_distance = CarMiddle(*run.m_car).Subtract(eye).Length3();
        run.m_virtualBefore = run.m_car->GetLiveVehicle() == nullptr;
        run.m_before = TracersInFlight::Now();
        Enter(TrafficShotSeen::EPhase_Shoot, steps);
    }
    /// The fire button held until the round's tracer flies.
    static void Shoot(Character& player, int32_t in)
    {
        TrafficShotSeen& run = s_trafficShot;
        HoldScriptedMouseButton(kTrafficShotLeftButton, run.m_leftHeld, in < kTrafficShotPressSteps);
        Vector4 end;
        if (!run.m_before.NewEnd(end))
            return;
        Vector4 eye;
        player.GetEyePoint(eye);
        run.m_liveAfter = run.m_car->GetLiveVehicle() != nullptr;
        if (VehicleBody* const live = run.m_car->GetLiveVehicle())
        {
            run.m_damage = live->GetDamageLevel(false);
            run.m_endOnBody =
                IsOnBody(live->GetDynamics() != nullptr ? live->GetDynamics()->GetPhysicsBody() : nullptr, end);
        }
        run.m_soundFromEnd = NearestImpactSound(end);
        run.m_effectFromEnd = NearestImpactEffect(end);
        run.m_endFromCar = end.Subtract(CarMiddle(*run.m_car)).Length3();
        run.m_endFromEye = end.Subtract(eye).Length3();
        Finish();
    }
    static float WrappedAngle(float angle) { return std::remainder(angle, 6.2831853f); }
    static void Enter(TrafficShotSeen::EPhase phase, int32_t steps)
    {
        s_trafficShot.m_phase = phase;
        s_trafficShot.m_phaseStart = steps;
    }
    static void Finish()
    {
        HoldScriptedKey(DemoKeys::kF, s_trafficShot.m_fHeld, false);
        HoldScriptedMouseButton(kTrafficShotLeftButton, s_trafficShot.m_leftHeld, false);
        HoldScriptedMouseButton(kTrafficShotMiddleButton, s_trafficShot.m_middleHeld, false);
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
        const LowRateDrawing lowRate;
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
    EXPECT_TRUE(run.m_endOnBody) << "the round met the car's body";
    EXPECT_GT(run.m_damage, 0.0f) << "the car took the hit";
    EXPECT_LT(run.m_soundFromEnd, 0.01f) << "the hit sounds where the round stopped";
    EXPECT_LT(run.m_effectFromEnd, 0.2f) << "an impact effect starts where the round stopped";
}
