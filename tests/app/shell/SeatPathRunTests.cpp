// The demo game run on the seat path, on the keys: F gets the player out of its car, and for two
// seconds from leaving the seat the camera stands outside every demo vehicle's box; the player
// walks round to the parked car's road side, F there enters it by the passenger door, it shuffles
// across to the wheel and the up arrow drives the parked car off. In a second run the player drives its car into the lamp post
// at the kerb ahead of the start and presses F with the car pinned against it: it ends either
// driving (the up and down arrows move the car) or standing outside, never stuck between the two.
#include "characters/Character.h"
#include "control/player/HumanPlayer.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "game/session/DemoVehicles.h"
#include "game/session/ParkedRow.h"
#include "physics/world/PhysicsBody.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/WalkOnKeys.h"
#include "vehicle_use/SeatDoors.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr double kSeatPathSecondsPerFrame = 1.0 / 60.0;
constexpr int32_t kSeatPathSettleSteps = 60;
/// World steps (120 a second).
constexpr int32_t kSeatPathPhaseLimit = 1800;
constexpr int32_t kSeatPathCameraWatchSteps = 240;
constexpr int32_t kSeatPathDriveSteps = 360;
constexpr int32_t kSeatPathPassengerSeat = 1;
/// How far out from the passenger door's approach point the walk turns in.
constexpr float kSeatPathTurnInReach = 2.5f;

/// The player's character in the running game.
Character* SeatPathPlayer()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    return player != nullptr ? dynamic_cast<Character*>(player->GetCharacter()) : nullptr;
}

float SeatPathFlatDistance(const Vector4& a, const Vector4& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

/// Whether the point lies inside the vehicle's collision box.
bool InsideVehicleBox(const VehicleBody* vehicle, const Vector4& point)
{
    const VehicleDynamics* const dynamics = vehicle != nullptr ? vehicle->GetDynamics() : nullptr;
    const PhysicsBody* const body = dynamics != nullptr ? dynamics->GetPhysicsBody() : nullptr;
    if (body == nullptr)
        return false;
    return point.x > body->m_aabbMin.x && point.x < body->m_aabbMax.x && point.y > body->m_aabbMin.y &&
           point.y < body->m_aabbMax.y && point.z > body->m_aabbMin.z && point.z < body->m_aabbMax.z;
}

// --- Out of the own car, over to the parked car's road side and off in it -------------------------

struct ShuffleSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_GetOut,
        EPhase_WalkOut,
        EPhase_WalkIn,
        EPhase_GetIn,
        EPhase_Drive,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    bool m_fHeld = false;
    bool m_upHeld = false;
    WalkKeys m_walk;
    /// The phase the script gave up in, or -1.
    int32_t m_stuckIn = -1;
    int32_t m_stuckState = -1;
    // The camera during the first seconds on foot: the steps it was inside a vehicle's box.
    int32_t m_cameraWatched = 0;
    int32_t m_cameraInside = 0;
    std::string m_firstInside;
    // The way in.
    int32_t m_seatChosen = -1;
    std::vector<int32_t> m_inClips;
    int32_t m_inState = -1;
    int32_t m_inSeat = -1;
    bool m_atWheel = false;
    int32_t m_inRideMode = -1;
    float m_carDriven = 0.0f;
};
ShuffleSeen s_shuffle;

class ShuffleScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        ShuffleSeen& run = s_shuffle;
        SessionController* const session = PlaySession();
        Character* const player = SeatPathPlayer();
        if (session == nullptr || player == nullptr || run.m_phase == ShuffleSeen::EPhase_Done)
            return;
        VehicleBody* const parked = DemoVehicles::FindParkedCar();
        if (m_own == nullptr)
            m_own = player->GetCurrentVehicle();
        if (m_own == nullptr || parked == nullptr)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t in = steps - run.m_phaseStart;
        const OnFootAnimController& controller = player->GetBody().m_onFoot;
        Vector4 at;
        player->GetPosition(at);
        if (in > kSeatPathPhaseLimit && run.m_phase != ShuffleSeen::EPhase_Settle)
        {
            run.m_stuckIn = run.m_phase;
            run.m_stuckState = player->GetState();
            return Finish(steps);
        }
        switch (run.m_phase)
        {
        case ShuffleSeen::EPhase_Settle:
            if (steps >= kSeatPathSettleSteps)
            {
                EmptyTheStreets();
                NextScriptPhase(run, steps, ShuffleSeen::EPhase_GetOut);
            }
            break;
        case ShuffleSeen::EPhase_GetOut:
            HoldScriptedKey(DemoKeys::kF, run.m_fHeld, in < 8);
            if (player->GetState() != ECharacterState_Seated && in >= 8)
                WatchCamera(*parked);
            if (run.m_cameraWatched >= kSeatPathCameraWatchSteps)
                NextScriptPhase(run, steps, ShuffleSeen::EPhase_WalkOut);
            break;
        case ShuffleSeen::EPhase_WalkOut:
        {
            const Vector4 goal = TurnInPoint(*parked);
            const bool far = SeatPathFlatDistance(at, goal) > 0.5f;
            WalkTowardOnKeys(run.m_walk, at, goal, far);
            if (!far)
                NextScriptPhase(run, steps, ShuffleSeen::EPhase_WalkIn);
            break;
        }
        case ShuffleSeen::EPhase_WalkIn:
        {
            const Vector4 goal = SeatApproachPointInWorld(kSeatPathPassengerSeat, parked, nullptr, 1);
            const bool far = SeatPathFlatDistance(at, goal) > 0.4f;
            WalkTowardOnKeys(run.m_walk, at, goal, far);
            if (!far && controller.GetFullBodyMode() == EFullBodyMode_Stand)
                NextScriptPhase(run, steps, ShuffleSeen::EPhase_GetIn);
            break;
        }
        case ShuffleSeen::EPhase_GetIn:
        {
            HoldScriptedKey(DemoKeys::kF, run.m_fHeld, in < 8);
            if (run.m_seatChosen < 0 && player->GetLinkedVehicle() == parked)
                run.m_seatChosen = player->GetBody().m_seatType;
            const int32_t clip = player->GetBody().m_clipHandles[0].m_animation;
            if (controller.GetFullBodyMode() == EFullBodyMode_EnterVehicle &&
                (run.m_inClips.empty() || run.m_inClips.back() != clip))
                run.m_inClips.push_back(clip);
            if (in >= 8 && player->GetState() == ECharacterState_Seated)
            {
                run.m_inState = player->GetState();
                run.m_inSeat = player->GetSeatType();
                run.m_atWheel = parked->GetOccupantAtWheel() == player;
                run.m_inRideMode = player->GetBody().GetRideMode();
                parked->GetPosition(m_parkedAtGetIn);
                NextScriptPhase(run, steps, ShuffleSeen::EPhase_Drive);
            }
            break;
        }
        case ShuffleSeen::EPhase_Drive:
            HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, true);
            if (in >= kSeatPathDriveSteps)
            {
                Vector4 car;
                parked->GetPosition(car);
                run.m_carDriven = SeatPathFlatDistance(car, m_parkedAtGetIn);
                Finish(steps);
            }
            break;
        case ShuffleSeen::EPhase_Done:
            break;
        }
    }

private:
    /// Two and a half metres out from the passenger door's approach point, away from the car.
    static Vector4 TurnInPoint(const VehicleBody& parked)
    {
        Vector4 centre;
        parked.GetPosition(centre);
        const Vector4 door = SeatApproachPointInWorld(kSeatPathPassengerSeat, &parked, nullptr, 1);
        Vector4 out = door.Subtract(centre);
        out.y = 0.0f;
        const float length = std::hypot(out.x, out.z);
        return door.Add3(out.Scale3(kSeatPathTurnInReach / std::max(length, 0.001f)));
    }

    void WatchCamera(const VehicleBody& parked)
    {
        ShuffleSeen& run = s_shuffle;
        const Camera* const camera = GetCurrentCamera();
        if (camera == nullptr)
            return;
        const Vector4 eye = camera->GetMatrix().m_rows[3];
        const std::pair<const VehicleBody*, const char*> vehicles[] = {{m_own, "own car"},
                                                                       {&parked, "parked car"},
                                                                       {DemoVehicles::FindBike(), "bike"},
                                                                       {DemoVehicles::FindTank(), "tank"}};
        ++run.m_cameraWatched;
        for (const auto& [vehicle, name] : vehicles)
            if (InsideVehicleBox(vehicle, eye))
            {
                ++run.m_cameraInside;
                if (run.m_firstInside.empty())
                    run.m_firstInside = std::string(name) + " at watched step " + std::to_string(run.m_cameraWatched);
            }
    }

    void Finish(int32_t steps)
    {
        ShuffleSeen& run = s_shuffle;
        HoldScriptedKey(DemoKeys::kF, run.m_fHeld, false);
        HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, false);
        WalkTowardOnKeys(run.m_walk, Vector4{}, Vector4{}, false);
        FinishScript(run, steps, ShuffleSeen::EPhase_Done);
    }

    VehicleBody* m_own = nullptr;
    Vector4 m_parkedAtGetIn{0.0f, 0.0f, 0.0f, 1.0f};
};

// --- Pinned against the lamp post --------------------------------------------------------------

/// The lamp post at the inner kerb ahead of the start (the builder's city table).
constexpr float kSeatPathPostX = -24.0f;
constexpr float kSeatPathPostZ = -417.0f;
/// The car creeps at the post, the up arrow held only below the creep speed, until the post holds
/// it up; the up arrow then pushes it against the post a while.
constexpr float kSeatPathCreepSpeed = 2.0f;
constexpr int32_t kSeatPathPushSteps = 120;
constexpr int32_t kSeatPathAfterFSteps = 1200;
constexpr int32_t kSeatPathMoveSteps = 240;

struct PinnedSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_Creep,
        EPhase_Push,
        EPhase_PressF,
        EPhase_Check,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    bool m_fHeld = false;
    bool m_upHeld = false;
    bool m_downHeld = false;
    bool m_leftHeld = false;
    bool m_rightHeld = false;
    int32_t m_stuckIn = -1;
    /// How far the car stands from the post when F is pressed.
    float m_carFromPost = 1e9f;
    /// The states the player went through after F, the state when the wait ends and whether it
    /// is still in the car.
    std::vector<int32_t> m_states;
    int32_t m_stateAfterF = -1;
    bool m_inCar = false;
    /// Seated: how far the down arrow moved the car.
    float m_carMovedAfter = 0.0f;
    int32_t m_finalState = -1;
};
PinnedSeen s_pinned;

class PinnedScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        PinnedSeen& run = s_pinned;
        SessionController* const session = PlaySession();
        Character* const player = SeatPathPlayer();
        if (session == nullptr || player == nullptr || run.m_phase == PinnedSeen::EPhase_Done)
            return;
        if (m_car == nullptr)
            m_car = player->GetCurrentVehicle();
        if (m_car == nullptr)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t in = steps - run.m_phaseStart;
        Matrix44 car;
        m_car->GetMatrix(car);
        const float speed = std::fabs(m_car->GetSpeed());
        if (in > kSeatPathPhaseLimit && run.m_phase != PinnedSeen::EPhase_Settle)
        {
            run.m_stuckIn = run.m_phase;
            return Finish(steps);
        }
        switch (run.m_phase)
        {
        case PinnedSeen::EPhase_Settle:
            if (steps >= kSeatPathSettleSteps)
            {
                EmptyTheStreets();
                NextScriptPhase(run, steps, PinnedSeen::EPhase_Creep);
            }
            break;
        case PinnedSeen::EPhase_Creep:
            Steer(car);
            HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, speed < kSeatPathCreepSpeed);
            // Held up by the post.
            if (in > 240 && speed < 0.1f && FromPost(car) < 4.0f)
                NextScriptPhase(run, steps, PinnedSeen::EPhase_Push);
            break;
        case PinnedSeen::EPhase_Push:
            Steer(car);
            HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, true);
            if (in >= kSeatPathPushSteps)
            {
                run.m_carFromPost = FromPost(car);
                HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, false);
                HoldScriptedKey(DemoKeys::kLeft, run.m_leftHeld, false);
                HoldScriptedKey(DemoKeys::kRight, run.m_rightHeld, false);
                NextScriptPhase(run, steps, PinnedSeen::EPhase_PressF);
            }
            break;
        case PinnedSeen::EPhase_PressF:
            HoldScriptedKey(DemoKeys::kF, run.m_fHeld, in < 8);
            if (run.m_states.empty() || run.m_states.back() != player->GetState())
                run.m_states.push_back(player->GetState());
            if (in >= kSeatPathAfterFSteps)
            {
                run.m_stateAfterF = player->GetState();
                run.m_inCar = player->GetCurrentVehicle() == m_car;
                m_carBefore = car.m_rows[3];
                NextScriptPhase(run, steps, PinnedSeen::EPhase_Check);
            }
            break;
        case PinnedSeen::EPhase_Check:
            // Still at the wheel: the down arrow backs the car away.
            HoldScriptedKey(DemoKeys::kDown, run.m_downHeld, run.m_inCar && in < kSeatPathMoveSteps);
            if (in >= kSeatPathMoveSteps)
            {
                run.m_carMovedAfter = SeatPathFlatDistance(car.m_rows[3], m_carBefore);
                run.m_finalState = player->GetState();
                Finish(steps);
            }
            break;
        case PinnedSeen::EPhase_Done:
            break;
        }
    }

private:
    static float FromPost(const Matrix44& car)
    {
        return std::hypot(car.m_rows[3].x - kSeatPathPostX, car.m_rows[3].z - kSeatPathPostZ);
    }

    /// Left or right held so that the car heads for the post.
    void Steer(const Matrix44& car)
    {
        PinnedSeen& run = s_pinned;
        const float dx = kSeatPathPostX - car.m_rows[3].x;
        const float dz = kSeatPathPostZ - car.m_rows[3].z;
        const Vector4& forward = car.m_rows[2];
        const float turn = std::atan2(forward.z * dx - forward.x * dz, forward.x * dx + forward.z * dz);
        HoldScriptedKey(DemoKeys::kRight, run.m_rightHeld, turn > 0.06f);
        HoldScriptedKey(DemoKeys::kLeft, run.m_leftHeld, turn < -0.06f);
    }

    void Finish(int32_t steps)
    {
        PinnedSeen& run = s_pinned;
        HoldScriptedKey(DemoKeys::kF, run.m_fHeld, false);
        HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, false);
        HoldScriptedKey(DemoKeys::kDown, run.m_downHeld, false);
        HoldScriptedKey(DemoKeys::kLeft, run.m_leftHeld, false);
        HoldScriptedKey(DemoKeys::kRight, run.m_rightHeld, false);
        FinishScript(run, steps, PinnedSeen::EPhase_Done);
    }

    VehicleBody* m_car = nullptr;
    Vector4 m_carBefore{0.0f, 0.0f, 0.0f, 1.0f};
};
} // namespace

TEST(SeatPathRun, FOutOfTheCarLeavesTheCameraOutsideEveryVehicleAndThePassengerDoorLeadsToTheWheel)
{
    s_shuffle = ShuffleSeen{};
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kSeatPathSecondsPerFrame), "4800",
                        [] { RegisterService(&CreateOnHeap<ShuffleScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();
    const ShuffleSeen& run = s_shuffle;
    ASSERT_EQ(run.m_phase, ShuffleSeen::EPhase_Done);
    EXPECT_EQ(run.m_stuckIn, -1) << "the script gave up in phase " << run.m_stuckIn << " with the player in state "
                                 << run.m_stuckState;
    // F at rest: for two seconds from leaving the seat the camera is in no vehicle's box.
    EXPECT_EQ(run.m_cameraWatched, kSeatPathCameraWatchSteps);
    EXPECT_EQ(run.m_cameraInside, 0) << "first inside: " << run.m_firstInside;
    // F at the parked car's road side: the passenger door, a shuffle across, then the wheel.
    EXPECT_EQ(run.m_seatChosen, kSeatPathPassengerSeat);
    ASSERT_FALSE(run.m_inClips.empty());
    EXPECT_EQ(run.m_inClips.back(), 132);
    EXPECT_EQ(run.m_inState, ECharacterState_Seated);
    EXPECT_EQ(run.m_inSeat, 0);
    EXPECT_TRUE(run.m_atWheel);
    EXPECT_EQ(run.m_inRideMode, ERideMode_Car);
    // And the up arrow drives the parked car off.
    EXPECT_GT(run.m_carDriven, 5.0f);
}

TEST(SeatPathRun, FWithTheCarPinnedAgainstTheLampPostEndsDrivingOrStandingOutside)
{
    s_pinned = PinnedSeen{};
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kSeatPathSecondsPerFrame), "4800",
                        [] { RegisterService(&CreateOnHeap<PinnedScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();
    const PinnedSeen& run = s_pinned;
    ASSERT_EQ(run.m_phase, PinnedSeen::EPhase_Done);
    EXPECT_EQ(run.m_stuckIn, -1) << "the script gave up in phase " << run.m_stuckIn;
    EXPECT_LT(run.m_carFromPost, 4.0f) << "the car is up against the post";
    // Ten seconds after F: driving or outside, nothing in between.
    std::string states;
    for (const int32_t state : run.m_states)
        states += std::to_string(state) + " ";
    EXPECT_TRUE(run.m_stateAfterF == ECharacterState_Seated || run.m_stateAfterF == ECharacterState_OnFoot)
        << "states after F: " << states;
    if (run.m_inCar)
    {
        // Every way out blocked: the car is still the player's to drive.
        EXPECT_EQ(run.m_stateAfterF, ECharacterState_Seated);
        EXPECT_GT(run.m_carMovedAfter, 1.0f);
    }
    else
        EXPECT_EQ(run.m_finalState, ECharacterState_OnFoot);
}
