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
/// Full turret input turns the target by 0.01963495 a step: 80 steps make a quarter turn.
constexpr int32_t kTankTurnSteps = 80;
/// Steps the turret is given to come round after its input, then the step the gun fires on.
constexpr int32_t kTankSettleSteps = 120;
constexpr int32_t kTankFireStep = kTankTurnSteps + kTankSettleSteps;
/// Fire stays pressed for a while after (one press: one shell), then the run ends.
constexpr int32_t kTankLastStep = kTankFireStep + 60;

struct TankRunSeen
{
    bool m_tankOut = false;
    bool m_tankBody = false;
    int32_t m_steps = 0;
    float m_target = 0.0f;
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
        TurretInput input;
        // A negative turret rate turns the target up.
        input.m_yawRate = step < kTankTurnSteps ? -1.0f : 0.0f;
        input.m_fire = step >= kTankFireStep ? 1 : 0;
        if (step == kTankFireStep && weapons != nullptr)
            s_tankRun.m_shellsBeforeFire = weapons->GetShellCount();
        tank->ApplyTurretInput(input);
        s_tankRun.m_target = tank->GetTurret().GetTurretTarget();
        VehicleMessage message;
        message.m_kind = TankVehicle::kTurretStateMessage;
        tank->HandleMessage(message);
        s_tankRun.m_angle = message.GetFloat(5);
        s_tankRun.m_turretHinged = tank->GetHingedPiece(tank->GetTurretPart()) != nullptr;
        if (weapons != nullptr)
        {
            s_tankRun.m_shells = weapons->GetShellCount();
            s_tankRun.m_shellVelocity = weapons->GetLastShellVelocity();
        }
        if (step >= kTankLastStep)
        {
            if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
                events->Post("quit");
            m_quitPosted = true;
        }
    }

private:
    bool m_quitPosted = false;
};
} // namespace

TEST(TankRun, TheTankTurnsItsTurretAQuarterTurnAndFiresOneShell)
{
    s_tankRun = TankRunSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kTankRunSecondsPerFrame), "600", [] {
        RegisterService(&CreateOnHeap<TankGunnerMissions, MissionSystem>, EWorldService_MissionSystem);
    });
    LevelData::Get().Reset();

    ASSERT_TRUE(s_tankRun.m_tankOut) << "the demo's tank was spawned";
    ASSERT_TRUE(s_tankRun.m_tankBody) << "with its tank body";
    ASSERT_GT(s_tankRun.m_steps, kTankLastStep) << "the script ran to its end";
    EXPECT_NEAR(s_tankRun.m_target, kTankQuarterTurn, 0.01f);
    if (s_tankRun.m_turretHinged)
    {
        EXPECT_NEAR(s_tankRun.m_angle, kTankQuarterTurn, 0.05f) << "the turret came round to its target";
    }
    EXPECT_EQ(s_tankRun.m_shellsBeforeFire, 0);
    EXPECT_EQ(s_tankRun.m_shells, 1) << "one press, one shell";
    // The shell leaves at 20 m/s along the gun, now across the street.
    EXPECT_NEAR(std::sqrt(s_tankRun.m_shellVelocity.Dot3(s_tankRun.m_shellVelocity)), 20.0f, 0.5f);
}
