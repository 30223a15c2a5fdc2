// The demo game run of the player riding the demo bike, on the keys: F at rest gets it out of the
// car, W, S, A and D walk it to the bike's side, F gets it on the bike and the up arrow rides off
// (the rider's full-body modes: sitting, pulling away, riding); E with the down arrow brakes it to
// rest and F gets the player off.
#include "ai/pursuit/police/PoliceResponseService.h"
#include "characters/Character.h"
#include "control/player/HumanPlayer.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/session/DemoVehicles.h"
#include "game/session/ParkedRow.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/WalkOnKeys.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int32_t kBikeRunTap = 8;
constexpr int32_t kBikeRunPhaseLimit = 1200;
constexpr int32_t kBikeRunThrottleSteps = 360;
/// The player stops walking this near the point beside the bike.
constexpr float kBikeRunNear = 0.6f;
/// The bike counts as standing below this speed (m/s).
constexpr float kBikeRunAtRest = 0.3f;

struct BikeRunSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_GetOut,
        EPhase_ToBike,
        EPhase_GetOn,
        EPhase_Throttle,
        EPhase_Brake,
        EPhase_GetOff,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    bool m_fHeld = false;
    bool m_upHeld = false;
    bool m_downHeld = false;
    bool m_brakeHeld = false;
    WalkKeys m_walkKeys;
    bool m_onBike = false;
    // The police's record of the player: anonymous in the car it was placed in unseen; never
    // made anonymous by getting onto a motorbike unseen.
    bool m_anonymousInCar = false;
    bool m_trackedOnBike = false;
    bool m_anonymousOnBike = true;
    std::vector<int32_t> m_throttleModes;
    std::vector<int32_t> m_releasedModes;
    Vector4 m_bikeStart{0.0f, 0.0f, 0.0f, 1.0f};
    float m_ridden = 0.0f;
    float m_speedBeforeBraking = 0.0f;
    int32_t m_brakingSteps = 0;
    bool m_stopped = false;
    bool m_offAtRest = false;
};
BikeRunSeen s_bikeRun;

const PoliceResponseService* BikeRunPolice()
{
    return dynamic_cast<const PoliceResponseService*>(GetService<PoliceResponse>(EWorldService_PoliceResponse));
}

Character* BikeRunPlayer()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    return player != nullptr ? dynamic_cast<Character*>(player->GetCharacter()) : nullptr;
}

void NoteMode(std::vector<int32_t>& modes, int32_t mode)
{
    if (modes.empty() || modes.back() != mode)
        modes.push_back(mode);
}

class BikeRunScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        BikeRunSeen& run = s_bikeRun;
        SessionController* const session = PlaySession();
        Character* const player = BikeRunPlayer();
        if (session == nullptr || player == nullptr || run.m_phase == BikeRunSeen::EPhase_Done)
            return;
        VehicleBody* const bike = DemoVehicles::FindBike();
        if (bike == nullptr)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t in = steps - run.m_phaseStart;
        if (in > kBikeRunPhaseLimit)
        {
            run.m_phaseStart = -run.m_phase;
            return Finish();
        }
        Vector4 at;
        player->GetPosition(at);
        Matrix44 bikeFrame;
        bike->GetMatrix(bikeFrame);
        const int32_t mode = player->GetBody().m_bikeRide.GetFullBodyMode();
        switch (run.m_phase)
        {
        case BikeRunSeen::EPhase_Settle:
            if (steps >= 60)
            {
                if (const PoliceResponseService* police = BikeRunPolice())
                    run.m_anonymousInCar = police->IsAnonymous(player, 0);
                EmptyTheStreets();
                Enter(BikeRunSeen::EPhase_GetOut, steps);
            }
            break;
        case BikeRunSeen::EPhase_GetOut:
            HoldScriptedKey(DemoKeys::kF, run.m_fHeld, in < kBikeRunTap);
            if (in >= 240 && player->GetState() == ECharacterState_OnFoot)
                Enter(BikeRunSeen::EPhase_ToBike, steps);
            break;
        case BikeRunSeen::EPhase_ToBike:
            ToBike(at, bikeFrame, steps);
            break;
        case BikeRunSeen::EPhase_GetOn:
            GetOn(*player, *bike, bikeFrame, mode, steps, in);
            break;
        case BikeRunSeen::EPhase_Throttle:
            Throttle(*bike, bikeFrame, mode, steps, in);
            break;
        case BikeRunSeen::EPhase_Brake:
            Brake(*bike, mode, steps, in);
            break;
        case BikeRunSeen::EPhase_GetOff:
            HoldScriptedKey(DemoKeys::kF, run.m_fHeld, in < kBikeRunTap);
            if (player->GetState() == ECharacterState_OnFoot && player->GetCurrentVehicle() == nullptr)
            {
                run.m_offAtRest = std::fabs(bike->GetSpeed()) < kBikeRunAtRest;
                Finish();
            }
            break;
        case BikeRunSeen::EPhase_Done:
            break;
        }
    }

private:
    /// Beside the bike on its +x side, level with its middle.
    void ToBike(const Vector4& at, const Matrix44& bikeFrame, int32_t steps)
    {
        Vector4 goal = bikeFrame.m_rows[3].Add3(bikeFrame.m_rows[0].Scale3(1.0f));
        const bool near = std::hypot(goal.x - at.x, goal.z - at.z) < kBikeRunNear;
        WalkTowardOnKeys(s_bikeRun.m_walkKeys, at, goal, !near);
        if (near)
        {
            m_still = m_still + 1;
            if (m_still >= 30)
                Enter(BikeRunSeen::EPhase_GetOn, steps);
        }
        else
        {
            m_still = 0;
        }
    }

    /// F: seated on the bike in its riding mode; how the police know the rider.
    static void GetOn(Character& player, const VehicleBody& bike, const Matrix44& bikeFrame, int32_t mode,
                      int32_t steps, int32_t in)
    {
        BikeRunSeen& run = s_bikeRun;
        HoldScriptedKey(DemoKeys::kF, run.m_fHeld, in < kBikeRunTap);
        if (in >= kBikeRunTap && player.GetState() == ECharacterState_Seated && player.GetCurrentVehicle() == &bike &&
            mode == 1)
        {
            run.m_onBike = true;
            if (const PoliceResponseService* police = BikeRunPolice())
            {
                run.m_trackedOnBike = police->GetOffenderIndex(&player) >= 0;
                run.m_anonymousOnBike = police->IsAnonymous(&player, 0);
            }
            run.m_bikeStart = bikeFrame.m_rows[3];
            Enter(BikeRunSeen::EPhase_Throttle, steps);
        }
    }

    static void Throttle(const VehicleBody& bike, const Matrix44& bikeFrame, int32_t mode, int32_t steps, int32_t in)
    {
        BikeRunSeen& run = s_bikeRun;
        HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, true);
        NoteMode(run.m_throttleModes, mode);
        if (in >= kBikeRunThrottleSteps)
        {
            run.m_ridden =
                std::hypot(bikeFrame.m_rows[3].x - run.m_bikeStart.x, bikeFrame.m_rows[3].z - run.m_bikeStart.z);
            run.m_speedBeforeBraking = bike.GetSpeed();
            HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, false);
            Enter(BikeRunSeen::EPhase_Brake, steps);
        }
    }

    /// Held on, the two keys would take the stopped bike into reverse: let go once it stands.
    void Brake(const VehicleBody& bike, int32_t mode, int32_t steps, int32_t in)
    {
        BikeRunSeen& run = s_bikeRun;
        NoteMode(run.m_releasedModes, mode);
        const bool slow = bike.GetSpeed() < kBikeRunAtRest;
        if (slow && run.m_brakingSteps == 0)
            run.m_brakingSteps = in;
        HoldScriptedKey(DemoKeys::kDown, run.m_downHeld, run.m_brakingSteps == 0);
        HoldScriptedKey(DemoKeys::kE, run.m_brakeHeld, run.m_brakingSteps == 0);
        m_still = run.m_brakingSteps > 0 && std::fabs(bike.GetSpeed()) < kBikeRunAtRest ? m_still + 1 : 0;
        // At rest the rider settles back into sitting before getting off.
        if (m_still >= 30 && (mode == 1 || m_still >= 240))
        {
            run.m_stopped = true;
            Enter(BikeRunSeen::EPhase_GetOff, steps);
        }
    }
    static void Enter(BikeRunSeen::EPhase phase, int32_t steps)
    {
        s_bikeRun.m_phase = phase;
        s_bikeRun.m_phaseStart = steps;
    }
    static void Finish()
    {
        HoldScriptedKey(DemoKeys::kF, s_bikeRun.m_fHeld, false);
        HoldScriptedKey(DemoKeys::kUp, s_bikeRun.m_upHeld, false);
        HoldScriptedKey(DemoKeys::kDown, s_bikeRun.m_downHeld, false);
        HoldScriptedKey(DemoKeys::kE, s_bikeRun.m_brakeHeld, false);
        WalkTowardOnKeys(s_bikeRun.m_walkKeys, Vector4{}, Vector4{}, false);
        s_bikeRun.m_phase = BikeRunSeen::EPhase_Done;
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }

    int32_t m_still = 0;
};
} // namespace

TEST(PlayerBikeRun, ThePlayerWalksToTheBikeGetsOnRidesOffBrakesAndGetsOffOnTheKeys)
{
    s_bikeRun = BikeRunSeen{};
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(1.0 / 60.0), "3000",
                        [] { RegisterService(&CreateOnHeap<BikeRunScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();
    const BikeRunSeen& run = s_bikeRun;
    ASSERT_EQ(run.m_phase, BikeRunSeen::EPhase_Done);
    EXPECT_GE(run.m_phaseStart, 0) << "the script stopped in phase " << -run.m_phaseStart;
    EXPECT_TRUE(run.m_onBike);
    EXPECT_TRUE(run.m_anonymousInCar) << "placed unseen in the car";
    EXPECT_TRUE(run.m_trackedOnBike);
    EXPECT_FALSE(run.m_anonymousOnBike) << "a motorbike never makes its rider anonymous";
    // Throttle: sitting (1), pulling away (2), riding (5), and the bike carries it off.
    EXPECT_EQ(run.m_throttleModes, (std::vector<int32_t>{1, 2, 5}));
    EXPECT_GT(run.m_ridden, 5.0f);
    // E with the down arrow brakes the bike to rest within the phase, and F then gets the rider off.
    EXPECT_GT(run.m_speedBeforeBraking, 3.0f);
    EXPECT_TRUE(run.m_stopped);
    EXPECT_LT(run.m_brakingSteps, kBikeRunPhaseLimit);
    EXPECT_TRUE(run.m_offAtRest);
    // Released from riding (5): slowing (3), then sitting (1) at rest.
    EXPECT_EQ(run.m_releasedModes, (std::vector<int32_t>{5, 3, 1}));
}
