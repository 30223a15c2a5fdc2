// The demo game run of the player taking a car parked at the kerb by the traffic, on the keys: F
// gets it out of its own car, the keys walk it toward the nearest parked car and, once the traffic
// has put that car in the world, to its door, and F gets it in; seated,
// the traffic holds the car as taken; F again gets it out and the traffic has the car back.
#include "ai/population/traffic/TrafficAgent.h"
#include "ai/population/traffic/TrafficPopulation.h"
#include "characters/Character.h"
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
#include "tests/support/app/ParkedTraffic.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/WalkOnKeys.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int32_t kEntrySettleSteps = 60;
constexpr int32_t kEntryTap = 8;
/// Every phase ends within this many world steps (120 a second), or the run stops.
constexpr int32_t kEntryPhaseLimit = 4800;
/// The farthest parked car the run walks to.
constexpr float kEntryFarthestCar = 60.0f;

struct TrafficEntrySeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_GetOut,
        EPhase_Approach,
        EPhase_ToDoor,
        EPhase_GetIn,
        EPhase_Leave,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    bool m_f = false;
    WalkKeys m_walkKeys;
    bool m_foundCar = false;
    bool m_takenBefore = true;
    bool m_seatedInIt = false;
    bool m_takenWhileSeated = false;
    bool m_controllerHeldIt = false;
    bool m_takenAfterLeaving = true;
    bool m_offeredAgain = false;
};
TrafficEntrySeen s_entry;

Character* EntryPlayer()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    return player != nullptr ? dynamic_cast<Character*>(player->GetCharacter()) : nullptr;
}

PlayerController* EntryController()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    return player != nullptr ? player->GetController() : nullptr;
}

/// The traffic's agent of the vehicle, or null.
TrafficAgent* AgentOf(const VehicleBody* vehicle)
{
    TrafficPopulation* const traffic = TrafficPopulation::IsActive() ? TrafficPopulation::Get() : nullptr;
    for (uint32_t category = 0; traffic != nullptr && category < TrafficPopulation::kCategoryCount; ++category)
        for (uint32_t n = 0; n < traffic->GetCategoryCount(category); ++n)
            if (TrafficAgent* agent = traffic->GetAgentInCategory(category, n);
                agent != nullptr && agent->GetLiveVehicle() == vehicle)
                return agent;
    return nullptr;
}

bool Offered(const VehicleBody* vehicle)
{
    TrafficPopulation* const traffic = TrafficPopulation::IsActive() ? TrafficPopulation::Get() : nullptr;
    for (uint32_t i = 0; traffic != nullptr && i < traffic->GetCount(); ++i)
        if (traffic->GetVehicle(i) == vehicle)
            return true;
    return false;
}

class TrafficEntryScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        TrafficEntrySeen& run = s_entry;
        SessionController* const session = PlaySession();
        Character* const player = EntryPlayer();
        if (run.m_phase == TrafficEntrySeen::EPhase_Done || session == nullptr || player == nullptr)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t in = steps - run.m_phaseStart;
        if (in > kEntryPhaseLimit)
        {
            run.m_failedPhase = run.m_phase;
            return Finish();
        }
        Vector4 at;
        player->GetPosition(at);
        switch (run.m_phase)
        {
        case TrafficEntrySeen::EPhase_Settle:
            if (steps >= kEntrySettleSteps)
            {
                // Parked cars only: nothing drives along the roads.
                if (GameWorld* world = GameWorld::Get())
                    world->SetPopulationDensity(0, 0.0f);
                Enter(TrafficEntrySeen::EPhase_GetOut, steps);
            }
            break;
        case TrafficEntrySeen::EPhase_GetOut:
            HoldScriptedKey(DemoKeys::kF, run.m_f, in < kEntryTap);
            if (player->GetState() == ECharacterState_OnFoot && in >= 240)
            {
                m_agent = NearestParkedTrafficAgent(at, kEntryFarthestCar);
                if (m_agent != nullptr)
                {
                    run.m_foundCar = true;
                    run.m_takenBefore = m_agent->IsTaken();
                    Enter(TrafficEntrySeen::EPhase_Approach, steps);
                }
            }
            break;
        case TrafficEntrySeen::EPhase_Approach:
        {
            // Toward the parked car until the traffic makes it a live vehicle near the player.
            float x = 0.0f;
            float z = 0.0f;
            m_agent->GetPosition(x, z);
            const Vector4 goal{x, at.y, z, 1.0f};
            m_car = m_agent->GetLiveVehicle();
            WalkTowardOnKeys(run.m_walkKeys, at, goal, m_car == nullptr && std::hypot(x - at.x, z - at.z) > 6.0f);
            if (m_car != nullptr)
                Enter(TrafficEntrySeen::EPhase_ToDoor, steps);
            break;
        }
        case TrafficEntrySeen::EPhase_ToDoor:
        {
            const bool near = std::hypot(at.x - Door().x, at.z - Door().z) < 1.2f;
            WalkTowardOnKeys(run.m_walkKeys, at, WayToDoor(at), !near);
            m_stillSteps = near ? m_stillSteps + 1 : 0;
            if (m_stillSteps >= 30)
                Enter(TrafficEntrySeen::EPhase_GetIn, steps);
            break;
        }
        case TrafficEntrySeen::EPhase_GetIn:
            HoldScriptedKey(DemoKeys::kF, run.m_f, in < kEntryTap);
            if (in >= kEntryTap && player->GetState() == ECharacterState_Seated && player->GetCurrentVehicle() == m_car)
            {
                run.m_seatedInIt = true;
                const TrafficAgent* const agent = AgentOf(m_car);
                run.m_takenWhileSeated = agent != nullptr && agent->IsTaken();
                const PlayerController* const controller = EntryController();
                run.m_controllerHeldIt = controller != nullptr && controller->GetTakenVehicle() == m_car;
                Enter(TrafficEntrySeen::EPhase_Leave, steps);
            }
            break;
        case TrafficEntrySeen::EPhase_Leave:
            HoldScriptedKey(DemoKeys::kF, run.m_f, in >= 60 && in < 60 + kEntryTap);
            if (in >= 60 + kEntryTap && player->GetState() == ECharacterState_OnFoot &&
                player->GetLinkedVehicle() == nullptr && in >= 360)
            {
                const TrafficAgent* const agent = AgentOf(m_car);
                run.m_takenAfterLeaving = agent != nullptr && agent->IsTaken();
                run.m_offeredAgain = Offered(m_car);
                Finish();
            }
            break;
        case TrafficEntrySeen::EPhase_Done:
            break;
        }
    }

private:
    /// The door of the car's wheel seat: its +x side, level with its centre.
    Vector4 Door() const
    {
        Matrix44 matrix;
        m_car->GetMatrix(matrix);
        return matrix.m_rows[3].Add3(matrix.m_rows[0].Scale3(m_car->GetWidth() * 0.5f));
    }
    /// Where to walk next on the way to the door without walking into the car: the door from its
    /// side of the car, else out past the car's nearer end, then round onto the door's side.
    Vector4 WayToDoor(const Vector4& at) const
    {
        Matrix44 matrix;
        m_car->GetMatrix(matrix);
        const Vector4 offset = at.Subtract(matrix.m_rows[3]);
        const float along = offset.x * matrix.m_rows[2].x + offset.z * matrix.m_rows[2].z;
        const float side = offset.x * matrix.m_rows[0].x + offset.z * matrix.m_rows[0].z;
        const float halfWidth = m_car->GetWidth() * 0.5f;
        const float halfLength = m_car->GetLength() * 0.5f;
        if (side > halfWidth + 0.6f)
            return Door();
        const float end = along < 0.0f ? -(halfLength + 1.5f) : halfLength + 1.5f;
        const float sideGoal = std::fabs(along) > halfLength + 0.6f ? halfWidth + 1.5f : side;
        return matrix.m_rows[3].Add3(matrix.m_rows[2].Scale3(end)).Add3(matrix.m_rows[0].Scale3(sideGoal));
    }
    static void Enter(TrafficEntrySeen::EPhase phase, int32_t steps)
    {
        s_entry.m_phase = phase;
        s_entry.m_phaseStart = steps;
    }
    static void Finish()
    {
        HoldScriptedKey(DemoKeys::kF, s_entry.m_f, false);
        WalkTowardOnKeys(s_entry.m_walkKeys, Vector4{}, Vector4{}, false);
        s_entry.m_phase = TrafficEntrySeen::EPhase_Done;
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }

    TrafficAgent* m_agent = nullptr;
    VehicleBody* m_car = nullptr;
    int32_t m_stillSteps = 0;
};
} // namespace

TEST(TrafficCarEntryRun, ThePlayerGetsIntoACarParkedByTheTrafficWhichHoldsItTakenUntilItGetsOut)
{
    s_entry = TrafficEntrySeen{};
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(1.0 / 60.0), "6000", [] {
        RegisterService(&CreateOnHeap<TrafficEntryScript, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();
    const TrafficEntrySeen& run = s_entry;
    ASSERT_EQ(run.m_phase, TrafficEntrySeen::EPhase_Done);
    EXPECT_EQ(run.m_failedPhase, -1) << "the script stopped in a phase";
    ASSERT_TRUE(run.m_foundCar) << "a parked car near the start";
    EXPECT_FALSE(run.m_takenBefore);
    // F at its door: seated in the parked car, which the traffic holds as taken.
    EXPECT_TRUE(run.m_seatedInIt);
    EXPECT_TRUE(run.m_takenWhileSeated);
    EXPECT_TRUE(run.m_controllerHeldIt);
    // F again: out, and the traffic has the car back to offer.
    EXPECT_FALSE(run.m_takenAfterLeaving);
    EXPECT_TRUE(run.m_offeredAgain);
}
