// The game run on the demo tree with a frame-stepped clock: the demo's tank stands in the street
// with its tank body; turret input turns its turret a quarter turn and one press of fire sends one
// shell to the weapon fire.
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/session/DemoVehicleSpawner.h"
#include "physics/dynamics/ArticulationApi.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "vehicles/bodies/TankVehicle.h"
#include "vehicles/bodies/VehiclePartRecord.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/WeaponFireStandIn.h"

#include <gtest/gtest.h>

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
    int32_t m_shells = 0;
    Vector4 m_shellVelocity{0.0f, 0.0f, 0.0f, 0.0f};
};

TankRunSeen s_tankRun;

/// The run's mission system stands in for the player at the tank's controls: once the tank is out
/// it turns the turret with full input, then holds fire, once per world step.
class TankGunnerMissions final : public MissionSystem
{
public:
    void Update() override
    {
        const SessionController* const session = PlaySession();
        VehicleBody* const vehicle = session != nullptr ? session->GetDemoVehicles().GetTank() : nullptr;
        if (vehicle == nullptr)
            return;
        s_tankRun.m_tankOut = true;
        auto* const tank = dynamic_cast<TankVehicle*>(vehicle);
        s_tankRun.m_tankBody = tank != nullptr;
        if (tank == nullptr || m_quitPosted)
            return;
        const auto* const weapons = dynamic_cast<const StandInWeaponFire*>(GetService<WeaponFire>(EWorldService_WeaponFire));
        const int32_t step = s_tankRun.m_steps++;
        // The turret's angle as the tank answers it (its target while it has no joint body).
        VehicleMessage message;
        message.m_kind = TankVehicle::kTurretStateMessage;
        tank->HandleMessage(message);
        s_tankRun.m_turretHinged = tank->GetHingedPiece(tank->GetTurretPart()) != nullptr;
        const float turned = s_tankRun.m_turretHinged ? message.GetFloat(5) : tank->GetTurret().GetTurretTarget();
        if (m_turnedAt < 0 && (turned >= kTankQuarterTurn || step >= kTankTurnLimit))
            m_turnedAt = step;
        const int32_t fireStep = m_turnedAt + kTankSettleSteps;
        TurretInput input;
        // A negative turret rate turns the target up.
        input.m_yawRate = m_turnedAt < 0 ? -1.0f : 0.0f;
        input.m_fire = m_turnedAt >= 0 && step >= fireStep ? 1 : 0;
        if (m_turnedAt >= 0 && step == fireStep && weapons != nullptr)
            s_tankRun.m_shellsBeforeFire = weapons->GetShellCount();
        tank->ApplyTurretInput(input);
        s_tankRun.m_turnSteps = m_turnedAt;
        s_tankRun.m_angle = message.GetFloat(5);
        if (weapons != nullptr)
        {
            s_tankRun.m_shells = weapons->GetShellCount();
            s_tankRun.m_shellVelocity = weapons->GetLastShellVelocity();
        }
        if (m_turnedAt >= 0 && step >= fireStep + kTankFireSteps)
        {
            if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
                events->Post("quit");
            m_quitPosted = true;
        }
    }

private:
    bool m_quitPosted = false;
    int32_t m_turnedAt = -1;
};
} // namespace

TEST(TankRun, TheTankTurnsItsTurretAQuarterTurnAndFiresOneShell)
{
    s_tankRun = TankRunSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kTankRunSecondsPerFrame), "900", [] {
        RegisterService(&CreateOnHeap<TankGunnerMissions, MissionSystem>, EWorldService_MissionSystem);
    });
    LevelData::Get().Reset();

    ASSERT_TRUE(s_tankRun.m_tankOut) << "the demo's tank was spawned";
    ASSERT_TRUE(s_tankRun.m_tankBody) << "with its tank body";
    ASSERT_GE(s_tankRun.m_turnSteps, 80) << "the turret came round, no faster than its input";
    ASSERT_LT(s_tankRun.m_turnSteps, kTankTurnLimit) << "within the time allowed";
    ASSERT_GE(s_tankRun.m_steps, s_tankRun.m_turnSteps + kTankSettleSteps + kTankFireSteps) << "the script ran to its end";
    ASSERT_TRUE(s_tankRun.m_turretHinged) << "the turret hangs on its joint";
    // Held where the input left it, a quarter turn round (its motor keeps it there).
    EXPECT_NEAR(s_tankRun.m_angle, kTankQuarterTurn, 0.06f);
    EXPECT_EQ(s_tankRun.m_shellsBeforeFire, 0);
    EXPECT_EQ(s_tankRun.m_shells, 1) << "one press, one shell";
    // The shell leaves at 20 m/s along the gun, now across the street.
    EXPECT_NEAR(std::sqrt(s_tankRun.m_shellVelocity.Dot3(s_tankRun.m_shellVelocity)), 20.0f, 0.5f);
}
