// The demo game run of the player locking on to a mission's car on foot, on the keys and the mouse:
// out of the car at the start (F), the left button draws the pistol, the middle button's free aim
// turns the player on the mouse to free roam's truck at the kerb, and the right button locks on to
// it: the aim names the truck's body as a mission car's (the second mission target list), not the
// car the player left nor the trailer or tank beyond it.
#include "core/app/seams/CharacterInterface.h"
#include "core/app/seams/TargetableObject.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/TurnOnMouse.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

namespace
{
/// Free roam's truck stands with its nose on the kerb north-east of the start.
constexpr Vector4 kCarLockTruck{12.0f, 0.5f, -415.0f, 1.0f};
constexpr float kCarLockNear = 2.0f;
constexpr int32_t kCarLockSettleSteps = 60;
constexpr int32_t kCarLockTap = 8;
constexpr int32_t kCarLockPhaseLimit = 1200;
constexpr int8_t kCarLockLeftButton = 0;
/// The mission cars' target list of the blip manager.
constexpr int32_t kCarLockCarList = 1;

struct CarLockSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_GetOut,
        EPhase_Draw,
        EPhase_LockOn,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    /// The truck's body, as the mission cars' target list names it.
    const VehicleBody* m_truck = nullptr;
    uint32_t m_missionCars = 0;
    int32_t m_aimKind = -1;
    const VehicleBody* m_aimVehicle = nullptr;
};
CarLockSeen s_carLock;

/// The body on the mission cars' target list that stands at the point, or null.
const VehicleBody* MissionCarAt(const Vector4& point)
{
    auto* const blips = GetService<BlipManagerService>(EWorldService_BlipManager);
    for (uint32_t n = 0; blips != nullptr && n < blips->GetTargetCount(kCarLockCarList); ++n)
    {
        const TargetableObject* const car = blips->GetTarget(kCarLockCarList, n);
        Vector4 to = car != nullptr ? car->GetTargetPosition().Subtract(point) : Vector4{};
        to.y = 0.0f;
        to.w = 0.0f;
        if (car != nullptr && to.Length3() < kCarLockNear)
            return car->GetTargetVehicle();
    }
    return nullptr;
}

class CarLockScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        CarLockSeen& run = s_carLock;
        SessionController* const session = PlaySession();
        GameWorld* const world = GameWorld::Get();
        CharacterInterface* const player = world != nullptr ? world->GetPlayerCharacter() : nullptr;
        if (session == nullptr || player == nullptr || run.m_phase == CarLockSeen::EPhase_Done)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t in = steps - run.m_phaseStart;
        if (run.m_phase != CarLockSeen::EPhase_Settle && in > kCarLockPhaseLimit)
        {
            run.m_failedPhase = run.m_phase;
            return Finish(steps);
        }
        switch (run.m_phase)
        {
        case CarLockSeen::EPhase_Settle:
            if (steps < kCarLockSettleSteps)
                break;
            EmptyTheStreets();
            run.m_truck = MissionCarAt(kCarLockTruck);
            if (const auto* blips = GetService<BlipManagerService>(EWorldService_BlipManager))
                run.m_missionCars = blips->GetTargetCount(kCarLockCarList);
            NextScriptPhase(run, steps, run.m_truck != nullptr ? CarLockSeen::EPhase_GetOut : CarLockSeen::EPhase_Done);
            break;
        case CarLockSeen::EPhase_GetOut:
            HoldScriptedKey(DemoKeys::kF, m_f, in < kCarLockTap);
            if (in >= kCarLockTap && player->GetState() == ECharacterState_OnFoot &&
                player->GetCurrentVehicle() == nullptr)
                NextScriptPhase(run, steps, CarLockSeen::EPhase_Draw);
            break;
        case CarLockSeen::EPhase_Draw:
            HoldScriptedMouseButton(kCarLockLeftButton, m_left, in < kCarLockTap);
            if (in >= kCarLockTap && player->GetHeldWeapon() != nullptr)
                NextScriptPhase(run, steps, CarLockSeen::EPhase_LockOn);
            break;
        case CarLockSeen::EPhase_LockOn:
            if (m_marksman.TurnAndLockOn(*player, run.m_truck->GetPositionValue(), in))
            {
                TargetRef* aim = nullptr;
                player->GetAimReference(aim);
                if (aim != nullptr && aim->IsSet())
                {
                    run.m_aimKind = aim->GetKind();
                    run.m_aimVehicle = aim->GetVehicle();
                }
                Finish(steps);
            }
            break;
        case CarLockSeen::EPhase_Done:
            break;
        }
    }

private:
    void Finish(int32_t steps)
    {
        m_marksman.LetGo();
        HoldScriptedKey(DemoKeys::kF, m_f, false);
        HoldScriptedMouseButton(kCarLockLeftButton, m_left, false);
        FinishScript(s_carLock, steps, CarLockSeen::EPhase_Done);
    }

    MouseMarksman m_marksman;
    bool m_f = false;
    bool m_left = false;
};
} // namespace

TEST(MissionCarLockOnRun, OnFootTheRightButtonLocksOnToFreeRoamsTruckAsAMissionCar)
{
    s_carLock = CarLockSeen{};
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(1.0 / 60.0), kRunQuitFrameBound,
                        [] { RegisterService(&CreateOnHeap<CarLockScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();
    const CarLockSeen& run = s_carLock;
    ASSERT_NE(run.m_truck, nullptr) << "free roam's truck is on the mission cars' target list (" << run.m_missionCars
                                    << " there)";
    ASSERT_EQ(run.m_phase, CarLockSeen::EPhase_Done);
    EXPECT_EQ(run.m_failedPhase, -1) << "the script stopped in a phase";
    EXPECT_EQ(run.m_aimKind, ETargetKind_BlipTarget2);
    EXPECT_EQ(run.m_aimVehicle, run.m_truck);
}
