// The game run on the demo tree with a frame-stepped clock: the demo's tank stands in the street
// with its tank body; turret input turns its turret a quarter turn and one press of fire sends one
// shell into the flying shells' list, which explodes where it lands and sets loose every prop near
// that point. Left alone, the tank lets go of its turret's joints and sleeps; aimed
// again, it wakes with its turret where it was.
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/session/DemoVehicles.h"
#include "game/session/ParkedRow.h"
#include "physics/dynamics/ArticulationApi.h"
#include "physics/world/MotionState.h"
#include "physics/world/PhysicsBody.h"
#include "tests/support/app/RealMissionSystem.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "vehicles/bodies/TankVehicle.h"
#include "vehicles/bodies/VehiclePartRecord.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"
#include "vehicle_use/weapons/fire/WeaponFireService.h"
#include "world/static/PortalVisibility.h"
#include "world/static/VisibilitySet.h"
#include "world/static/WorldInstanceLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kTankRunSecondsPerFrame = 1.0 / 60.0;
constexpr float kTankQuarterTurn = 1.5707964f;
/// Full turret input turns the target by 0.01963495 a step, the turret itself no faster than its
/// motor: the input is held until the turret has come a quarter turn round (at most this long).
constexpr int32_t kTankTurnLimit = 600;
/// Steps after the turn before the gun fires, and steps fire stays pressed (one press: one shell).
constexpr int32_t kTankSettleSteps = 60;
constexpr int32_t kTankFireSteps = 60;
/// Steps the shell is followed at most: it flies 200 m at some 22 m/s before it ends its flight.
constexpr int32_t kTankShellSteps = 1500;

struct TankRunSeen
{
    bool m_tankOut = false;
    bool m_tankBody = false;
    int32_t m_steps = 0;
    /// The step on which the turret had come a quarter turn round (-1: never).
    int32_t m_turnSteps = -1;
    /// The turret's joint angle (message 52) and whether the turret has a joint body to answer it.
    float m_angle = 0.0f;
    bool m_turretHinged = false;
    int32_t m_shellsBeforeFire = -1;
    /// The most records the flying shells' list held, and the first one's velocity.
    int32_t m_shells = 0;
    Vector4 m_shellVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    /// Where the shell was last seen flying, and the explosions from the fire on (-1: no weapon fire).
    Vector4 m_lastShellPosition{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_explosionsBeforeFire = -1;
    int32_t m_explosions = 0;
    /// Props within the reach of the landing point, and those of them not set loose.
    int32_t m_propsNear = 0;
    int32_t m_propsLeft = 0;
    /// Props beyond its reach (within 40 m), and those of them set loose.
    int32_t m_propsFar = 0;
    int32_t m_propsFarLoose = 0;
};

/// Counts the prop instances near a point and those still in place, and those farther than the
/// blast's reach and those of them set loose.
class NearPropCounter final : public StaticInstanceVisitor
{
public:
    static constexpr float kNear = 8.0f;
    static constexpr float kFar = 9.0f;

    bool Visit(const VisibilitySet& set, uint32_t placement, float distanceSquared, float) override
    {
        if (!set.IsPropIndex(placement))
            return true;
        if (distanceSquared < kNear * kNear)
        {
            ++m_near;
            m_left += set.IsActivated(placement) ? 0 : 1;
        }
        else if (distanceSquared > kFar * kFar)
        {
            ++m_far;
            m_farLoose += set.IsActivated(placement) ? 1 : 0;
        }
        return true;
    }
    int32_t m_near = 0;
    int32_t m_left = 0;
    int32_t m_far = 0;
    int32_t m_farLoose = 0;
};

TankRunSeen s_tankRun;

/// The demo game with the missions standing in for the player at the tank's controls.
template <typename Missions>
void RunTankGame(const char* frameLimit = "900")
{
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kTankRunSecondsPerFrame), frameLimit,
                        [] { RegisterService(&CreateOnHeap<Missions, MissionSystem>, EWorldService_MissionSystem); });
    LevelData::Get().Reset();
}

void PostTankRunQuit()
{
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
        events->Post("quit");
}

/// The run's mission system stands in for the player at the tank's controls: once the tank is out
/// it turns the turret with full input, then holds fire, once per world step.
class TankGunnerMissions final : public RealMissionSystem
{
public:
    void Update() override
    {
        RealMissionSystem::Update();
        const SessionController* const session = PlaySession();
        VehicleBody* const vehicle = session != nullptr ? DemoVehicles::FindTank() : nullptr;
        if (vehicle == nullptr)
            return;
        s_tankRun.m_tankOut = true;
        auto* const tank = dynamic_cast<TankVehicle*>(vehicle);
        s_tankRun.m_tankBody = tank != nullptr;
        if (tank == nullptr || m_quitPosted)
            return;
        const auto* const weapons =
            dynamic_cast<const WeaponFireService*>(GetService<WeaponFire>(EWorldService_WeaponFire));
        auto* const lists = GetService<WorldInstanceLists>(EWorldService_WorldInstanceLists);
        const int32_t step = s_tankRun.m_steps++;
        // The turret's angle as the tank answers it (its target while it has no joint body).
        VehicleMessage message;
        message.m_kind = TankVehicle::kTurretStateMessage;
        tank->HandleMessage(message);
        if (m_turnedAt < 0 || step <= m_turnedAt + kTankSettleSteps + kTankFireSteps)
            s_tankRun.m_turretHinged = tank->GetHingedPiece(tank->GetTurretPart()) != nullptr;
        const float turned = s_tankRun.m_turretHinged ? message.GetFloat(5) : tank->GetTurret().GetTurretTarget();
        if (m_turnedAt < 0 && (turned >= kTankQuarterTurn || step >= kTankTurnLimit))
            m_turnedAt = step;
        const int32_t fireStep = m_turnedAt + kTankSettleSteps;
        TurretInput input;
        // A negative turret rate turns the target up.
        input.m_yawRate = m_turnedAt < 0 ? -1.0f : 0.0f;
        input.m_fire = m_turnedAt >= 0 && step >= fireStep && step < fireStep + kTankFireSteps ? 1 : 0;
        const int32_t flying = lists != nullptr ? int32_t(lists->GetCount(WorldInstanceLists::EList_Rockets)) : 0;
        if (m_turnedAt >= 0 && step == fireStep && weapons != nullptr)
        {
            s_tankRun.m_shellsBeforeFire = flying;
            s_tankRun.m_explosionsBeforeFire = weapons->GetExplosionCount();
        }
        tank->ApplyTurretInput(input);
        s_tankRun.m_turnSteps = m_turnedAt;
        if (m_turnedAt < 0 || step <= fireStep + kTankFireSteps)
            s_tankRun.m_angle = message.GetFloat(5);
        if (m_turnedAt >= 0 && step > fireStep)
            WatchShell(*lists, *weapons, flying);
        if (m_turnedAt >= 0 && step >= fireStep + kTankFireSteps &&
            (m_propsCounted || step >= fireStep + kTankShellSteps))
        {
            PostTankRunQuit();
            m_quitPosted = true;
        }
    }

private:
    /// Follows the shell in flight; once it has gone, counts the explosions and the props it set
    /// loose round the point it was last seen at.
    void WatchShell(WorldInstanceLists& lists, const WeaponFireService& weapons, int32_t flying)
    {
        s_tankRun.m_shells = std::max(s_tankRun.m_shells, flying);
        WorldInstanceLists::Kind4Or6Iterator iterator;
        WorldInstanceLists::Kind4Or6Item item;
        while (lists.NextKind4Or6(iterator, item))
        {
            if (item.m_kind != 6)
                continue;
            if (!m_shellSeen)
                s_tankRun.m_shellVelocity = item.m_velocity;
            m_shellSeen = true;
            s_tankRun.m_lastShellPosition = item.m_position;
        }
        s_tankRun.m_explosions = weapons.GetExplosionCount() - s_tankRun.m_explosionsBeforeFire;
        if (!m_shellSeen || flying != 0 || m_propsCounted)
            return;
        m_propsCounted = true;
        if (const auto* const portals = GetService<PortalVisibility>(EWorldService_PortalVisibility))
        {
            // Half a metre either side of the reach: the explosion was within a step's flight of
            // the last sight.
            NearPropCounter counter;
            portals->VisitInstancesInSphere(s_tankRun.m_lastShellPosition, 40.0f, counter);
            s_tankRun.m_propsNear = counter.m_near;
            s_tankRun.m_propsLeft = counter.m_left;
            s_tankRun.m_propsFar = counter.m_far;
            s_tankRun.m_propsFarLoose = counter.m_farLoose;
        }
    }

    bool m_quitPosted = false;
    int32_t m_turnedAt = -1;
    bool m_shellSeen = false;
    bool m_propsCounted = false;
};

/// Steps of full turret input before the tank is left alone, steps it is watched asleep, the steps
/// of aiming that wake it, and how long it may take to fall asleep.
constexpr int32_t kTankRestTurnSteps = 40;
constexpr int32_t kTankRestAsleepSteps = 10;
constexpr int32_t kTankRestAimSteps = 30;
constexpr int32_t kTankRestLimit = 720;

struct TankRestSeen
{
    bool m_tankBody = false;
    /// Steps from leaving the tank alone until it slept (-1: never).
    int32_t m_sleptAfter = -1;
    /// The turret's joint angle and its node's matrix on the last step it hung on its joint.
    float m_angleHung = 0.0f;
    Matrix44 m_turretHung = Matrix44::Identity();
    /// While asleep: no physics held, turret and gun let go, the turret drawn where it pointed.
    bool m_heldNothingAsleep = true;
    bool m_stowedAsleep = true;
    bool m_gunKeptAsleep = true;
    bool m_stayedAsleep = true;
    float m_turretDrift = 0.0f;
    /// Aimed again: awake with the turret on its joint, from the angle it had.
    bool m_rehung = false;
    bool m_gunRehung = false;
    bool m_awake = false;
    float m_angleRehung = 0.0f;
    float m_angleAfterAim = 0.0f;
};

TankRestSeen s_tankRest;

float TankRestRowDrift(const Matrix44& a, const Matrix44& b)
{
    float drift = 0.0f;
    for (int32_t row = 0; row < 4; ++row)
    {
        const Vector4 d = a.m_rows[row].Subtract(b.m_rows[row]);
        drift = std::max({drift, std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
    }
    return drift;
}

/// Turns the turret a little, leaves the tank alone until it sleeps, watches it asleep, then aims
/// again.
class TankRestMissions final : public RealMissionSystem
{
public:
    void Update() override
    {
        RealMissionSystem::Update();
        const SessionController* const session = PlaySession();
        auto* const tank = dynamic_cast<TankVehicle*>(session != nullptr ? DemoVehicles::FindTank() : nullptr);
        if (tank == nullptr || m_quitPosted)
            return;
        s_tankRest.m_tankBody = true;
        const int32_t step = m_steps++;
        const VehicleDynamics* const dynamics = tank->GetDynamics();
        const PhysicsBody* const hull = dynamics != nullptr ? dynamics->GetPhysicsBody() : nullptr;
        const bool asleep = hull != nullptr && dynamics->GetPhysicsState() == VehicleDynamics::EPhysicsState_Asleep &&
                            hull->GetMotionState() == EMotionState_Asleep;
        const bool hinged = tank->GetHingedPiece(tank->GetTurretPart()) != nullptr;
        VehicleMessage message;
        message.m_kind = TankVehicle::kTurretStateMessage;
        tank->HandleMessage(message);
        Matrix44 turret = Matrix44::Identity();
        tank->GetNodeDeformation(tank->GetTurretNode(), turret);

        TurretInput input;
        if (step < kTankRestTurnSteps)
            input.m_yawRate = -1.0f;
        else if (m_sleptAt < 0)
        {
            if (hinged)
            {
                s_tankRest.m_angleHung = message.GetFloat(5);
                s_tankRest.m_turretHung = turret;
            }
            if (asleep)
            {
                m_sleptAt = step;
                s_tankRest.m_sleptAfter = step - kTankRestTurnSteps;
            }
            else if (step > kTankRestTurnSteps + kTankRestLimit)
            {
                Quit();
                return;
            }
        }
        else if (step <= m_sleptAt + kTankRestAsleepSteps)
        {
            s_tankRest.m_stayedAsleep = s_tankRest.m_stayedAsleep && asleep;
            s_tankRest.m_heldNothingAsleep = s_tankRest.m_heldNothingAsleep && tank->GetPhysicsBody() == nullptr;
            s_tankRest.m_stowedAsleep = s_tankRest.m_stowedAsleep && tank->IsTurretStowed() && !hinged;
            const auto* const gun = static_cast<const VehiclePartRecord*>(tank->GetPart(tank->GetGunPart()));
            s_tankRest.m_gunKeptAsleep =
                s_tankRest.m_gunKeptAsleep && gun != nullptr && gun->m_state == EPartState_Intact;
            s_tankRest.m_turretDrift =
                std::max(s_tankRest.m_turretDrift, TankRestRowDrift(turret, s_tankRest.m_turretHung));
        }
        else if (step <= m_sleptAt + kTankRestAsleepSteps + kTankRestAimSteps)
        {
            if (hinged && !s_tankRest.m_rehung)
            {
                s_tankRest.m_rehung = true;
                s_tankRest.m_angleRehung = message.GetFloat(5);
            }
            s_tankRest.m_awake = !asleep;
            s_tankRest.m_gunRehung = tank->GetHingedPiece(tank->GetGunPart()) != nullptr;
            s_tankRest.m_angleAfterAim = message.GetFloat(5);
            input.m_yawRate = -1.0f;
        }
        else
        {
            Quit();
            return;
        }
        tank->ApplyTurretInput(input);
    }

private:
    void Quit()
    {
        PostTankRunQuit();
        m_quitPosted = true;
    }

    bool m_quitPosted = false;
    int32_t m_steps = 0;
    int32_t m_sleptAt = -1;
};
} // namespace

TEST(TankRun, TheTankTurnsItsTurretAQuarterTurnAndFiresOneShellThatExplodesWhereItLands)
{
    s_tankRun = TankRunSeen{};
    RunTankGame<TankGunnerMissions>("1800");

    ASSERT_TRUE(s_tankRun.m_tankOut) << "the demo's tank was spawned";
    ASSERT_TRUE(s_tankRun.m_tankBody) << "with its tank body";
    ASSERT_GE(s_tankRun.m_turnSteps, 80) << "the turret came round, no faster than its input";
    ASSERT_LT(s_tankRun.m_turnSteps, kTankTurnLimit) << "within the time allowed";
    ASSERT_GE(s_tankRun.m_steps, s_tankRun.m_turnSteps + kTankSettleSteps + kTankFireSteps)
        << "the script ran to its end";
    ASSERT_TRUE(s_tankRun.m_turretHinged) << "the turret hangs on its joint";
    // Held where the input left it, a quarter turn round (its motor keeps it there).
    EXPECT_NEAR(s_tankRun.m_angle, kTankQuarterTurn, 0.06f);
    EXPECT_EQ(s_tankRun.m_shellsBeforeFire, 0);
    EXPECT_EQ(s_tankRun.m_shells, 1) << "one press, one shell in the flying shells' list";
    // The shell leaves at 20 m/s along the gun, now across the street.
    EXPECT_NEAR(std::sqrt(s_tankRun.m_shellVelocity.Dot3(s_tankRun.m_shellVelocity)), 20.0f, 0.5f);
    EXPECT_EQ(s_tankRun.m_explosions, 1) << "it explodes once where it lands";
    // The shell ends its flight over the street, where no prop stands within the blast's reach;
    // any that did would have been set loose.
    EXPECT_EQ(s_tankRun.m_propsLeft, 0) << "every prop within reach is set loose";
    EXPECT_GT(s_tankRun.m_propsFar, 0) << "lamp posts and bins stand along the street";
    EXPECT_EQ(s_tankRun.m_propsFarLoose, 0) << "none beyond the blast's reach is touched";
    EXPECT_GT(s_tankRun.m_lastShellPosition.x, 150.0f) << "the shell flew on down the street before it ended";
}

TEST(TankRun, ALeftAloneTankLetsGoOfItsTurretAndSleepsThenWakesWithItsTurretWhereItWas)
{
    s_tankRest = TankRestSeen{};
    RunTankGame<TankRestMissions>();

    ASSERT_TRUE(s_tankRest.m_tankBody) << "the demo's tank was spawned with its tank body";
    ASSERT_GE(s_tankRest.m_sleptAfter, 0) << "the tank fell asleep";
    // Two seconds still before the turret lets go; the hull then sleeps as any vehicle does.
    EXPECT_GE(s_tankRest.m_sleptAfter, 240);
    EXPECT_GT(s_tankRest.m_angleHung, 0.25f) << "the turret had been turned";
    EXPECT_TRUE(s_tankRest.m_stayedAsleep);
    EXPECT_TRUE(s_tankRest.m_heldNothingAsleep) << "asleep, the tank holds no physics";
    EXPECT_TRUE(s_tankRest.m_stowedAsleep);
    EXPECT_TRUE(s_tankRest.m_gunKeptAsleep) << "the gun stays on the tank";
    EXPECT_LT(s_tankRest.m_turretDrift, 0.02f) << "the turret is drawn where it pointed";
    ASSERT_TRUE(s_tankRest.m_rehung) << "aimed again, the turret hangs on its joint";
    EXPECT_TRUE(s_tankRest.m_awake);
    EXPECT_TRUE(s_tankRest.m_gunRehung);
    EXPECT_NEAR(s_tankRest.m_angleRehung, s_tankRest.m_angleHung, 0.06f) << "from the angle it had";
    EXPECT_GT(s_tankRest.m_angleAfterAim, s_tankRest.m_angleHung + 0.1f) << "and turns on from there";
}
