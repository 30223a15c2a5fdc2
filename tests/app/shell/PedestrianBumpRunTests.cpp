// The demo game run with the player's car driven west by the keys along the ring road's south side,
// the roads emptied of traffic: a passer-by who stands in the road a few metres ahead of the car at
// speed is knocked over by it, and the pedestrian manager hears of the hit: the pedestrian gets the
// bumped event, looks to where the car was, and counts the bump while it is one of those nearest the
// player.
#include "ai/population/pedestrians/PedestrianManagerService.h"
#include "ai/population/pedestrians/PedestrianShared.h"
#include "ai/population/roads/RoadNetwork.h"
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "characters/onfoot/OnFootAnimController.h"
#include "control/player/HumanPlayer.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FixedPedestrianSeed.h"
#include "tests/support/app/FixedTrafficSeed.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kBumpRunSecondsPerFrame = 1.0 / 20.0;
constexpr const char* kBumpRunFrameLimit = "900";
/// World steps the car stands at the start before it drives.
constexpr int32_t kBumpRunSettleSteps = 120;
/// At this forward speed (m/s) the passer-by appears this far ahead of the car's centre.
constexpr float kBumpRunHitSpeed = 9.0f;
constexpr float kBumpRunAhead = 8.0f;
/// World steps watched after the passer-by appears; and the most steps the drive may take to reach
/// the speed.
constexpr int32_t kBumpRunWatchSteps = 240;
constexpr int32_t kBumpRunMostDriveSteps = 1200;
/// The dead band of the steering toward the start's line, metres.
constexpr float kBumpRunDeadBand = 0.3f;
/// How far from the car's centre at the hit the pedestrian's target may lie, metres.
constexpr float kBumpRunTargetReach = 1.0f;
/// The demo's passers-by walk the pavements from the pedestrians' own list.
constexpr int32_t kBumpRunTrackedPedestrian = 0;

struct BumpRunSeen
{
    bool m_done = false;
    bool m_passerByMade = false;
    bool m_knockedOver = false;
    bool m_bumpedEvent = false;
    int32_t m_mostBumps = 0;
    bool m_targetIsPoint = false;
    float m_targetFromCar = -1.0f;
};
BumpRunSeen s_bumpRun;

VehicleBody* BumpRunPlayerCar()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    CharacterInterface* const driver = player != nullptr ? player->GetCharacter() : nullptr;
    return driver != nullptr ? driver->GetCurrentVehicle() : nullptr;
}

/// A passer-by standing on the road at the point, made a pedestrian of the nearest pavement.
Character* BumpRunPasserBy(PedestrianManagerService& manager, const Vector4& point)
{
    CharacterManager* const characters = CharacterManager::Get();
    if (characters == nullptr)
        return nullptr;
    const int32_t type = characters->PickSpawnCharacterType(0, 0x800, 0, true, false);
    const Vector4 at{point.x, PedestrianShared::GroundHeight(point, point.y), point.z, 1.0f};
    Character* const character =
        characters->SpawnCharacterFacing(type, at, 0.0f, PedestrianManagerService::kCharacterList, kBumpRunTrackedPedestrian);
    const RoadQueryResult path = RoadNetwork::Current().FindNearestPedestrianPath(at);
    if (character == nullptr || path.m_pedestrianPath == nullptr ||
        manager.CreatePedestrian(character, nullptr, path.m_pedestrianPath, path.m_parameter, true, 0.0f, false) ==
            nullptr)
        return nullptr;
    return character;
}

class BumpRunScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        VehicleBody* const car = BumpRunPlayerCar();
        auto* const manager = dynamic_cast<PedestrianManagerService*>(
            GetService<PedestrianManager>(EWorldService_PedestrianManager));
        if (session == nullptr || car == nullptr || car->GetDynamics() == nullptr || manager == nullptr ||
            s_bumpRun.m_done || session->GetWorldSteps() == m_lastStep)
            return;
        const int32_t steps = session->GetWorldSteps();
        m_lastStep = steps;
        Matrix44 matrix;
        car->GetMatrix(matrix);
        if (steps < kBumpRunSettleSteps)
            return;
        if (m_driveStart < 0)
        {
            m_driveStart = steps;
            m_start = matrix.m_rows[3];
            m_direction = Vector4{matrix.m_rows[2].x, 0.0f, matrix.m_rows[2].z, 0.0f}.SetNormalised3();
            // Only the one passer-by stands in the car's way: no traffic, nobody else on foot.
            EmptyTheStreets();
        }
        // On the throttle until the car has hit the passer-by, then on the brake.
        HoldScriptedKey(DemoKeys::kUp, m_upHeld, !s_bumpRun.m_knockedOver);
        HoldScriptedKey(DemoKeys::kDown, m_downHeld, s_bumpRun.m_knockedOver);
        Steer(matrix);
        const float speed = car->GetDynamics()->GetForwardSpeed();
        if (m_passerBy == nullptr && speed >= kBumpRunHitSpeed)
        {
            const Vector4 ahead = matrix.m_rows[3].Add3(m_direction.Scale3(kBumpRunAhead));
            m_passerBy = BumpRunPasserBy(*manager, ahead);
            s_bumpRun.m_passerByMade = m_passerBy != nullptr;
            m_seenFrom = steps;
        }
        if (m_passerBy != nullptr)
            Watch(*manager, matrix.m_rows[3]);
        const bool watched = m_passerBy != nullptr && steps - m_seenFrom >= kBumpRunWatchSteps;
        if (watched || (m_passerBy == nullptr && steps - m_driveStart > kBumpRunMostDriveSteps) ||
            (m_seenFrom >= 0 && m_passerBy == nullptr))
            Finish();
    }

private:
    void Watch(const PedestrianManagerService& manager, const Vector4& car)
    {
        BumpRunSeen& seen = s_bumpRun;
        const int32_t mode = m_passerBy->GetBody().m_onFoot.GetFullBodyMode();
        seen.m_knockedOver = seen.m_knockedOver || mode == EFullBodyMode_KnockedOver;
        const Pedestrian* const pedestrian = manager.FindPedestrianByCharacter(m_passerBy);
        if (pedestrian == nullptr)
            return;
        seen.m_mostBumps = std::max(seen.m_mostBumps, int32_t(pedestrian->GetBumps()));
        if (seen.m_bumpedEvent || (pedestrian->GetEvents() & EPedestrianEvent_Bumped) == 0)
            return;
        // The step the pedestrian heard of the hit: where it looks against where the car is.
        seen.m_bumpedEvent = true;
        if (const TargetRef* const target = pedestrian->GetTarget())
        {
            seen.m_targetIsPoint = target->GetKind() == ETargetKind_Point;
            const Vector4 at = target->GetPosition();
            seen.m_targetFromCar = std::hypot(at.x - car.x, at.z - car.z);
        }
    }

    /// Left or right toward the start's line, some way ahead.
    void Steer(const Matrix44& matrix)
    {
        const Vector4 position = matrix.m_rows[3];
        const float along = position.Subtract(m_start).Dot3(m_direction);
        const Vector4 aim = m_start.Add3(m_direction.Scale3(along + 20.0f));
        const Vector4 right = Vector4{0.0f, 1.0f, 0.0f, 0.0f}.Cross(matrix.m_rows[2]);
        const float side = aim.Subtract(position).Dot3(right);
        HoldScriptedKey(DemoKeys::kRight, m_rightHeld, side > kBumpRunDeadBand);
        HoldScriptedKey(DemoKeys::kLeft, m_leftHeld, side < -kBumpRunDeadBand);
    }

    void Finish()
    {
        s_bumpRun.m_done = true;
        HoldScriptedKey(DemoKeys::kUp, m_upHeld, false);
        HoldScriptedKey(DemoKeys::kDown, m_downHeld, false);
        HoldScriptedKey(DemoKeys::kLeft, m_leftHeld, false);
        HoldScriptedKey(DemoKeys::kRight, m_rightHeld, false);
        if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Post("quit");
    }

    int32_t m_lastStep = -1;
    int32_t m_driveStart = -1;
    int32_t m_seenFrom = -1;
    Vector4 m_start{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_direction{0.0f, 0.0f, 1.0f, 0.0f};
    Character* m_passerBy = nullptr;
    bool m_upHeld = false;
    bool m_downHeld = false;
    bool m_leftHeld = false;
    bool m_rightHeld = false;
};
} // namespace

TEST(PedestrianBumpRun, APasserByInTheRoadIsKnockedOverByThePlayersCarAndThePedestrianHearsOfIt)
{
    s_bumpRun = BumpRunSeen{};
    LevelData::Get().Reset();
    const FixedPedestrianSeed people(7303u);
    const FixedTrafficSeed traffic(73);
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kBumpRunSecondsPerFrame), kBumpRunFrameLimit, [] {
        RegisterService(&CreateOnHeap<BumpRunScript, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();
    const BumpRunSeen& seen = s_bumpRun;
    ASSERT_TRUE(seen.m_done) << "the run reached play and drove";
    ASSERT_TRUE(seen.m_passerByMade) << "the car reached the speed and the passer-by stood ahead";

    EXPECT_TRUE(seen.m_knockedOver) << "the car knocked the passer-by over";
    EXPECT_TRUE(seen.m_bumpedEvent) << "the pedestrian heard of the hit";
    EXPECT_TRUE(seen.m_targetIsPoint);
    EXPECT_GE(seen.m_targetFromCar, 0.0f);
    EXPECT_LT(seen.m_targetFromCar, kBumpRunTargetReach) << "it looks to where the car was";
    EXPECT_GE(seen.m_mostBumps, 3) << "one of those nearest the player counts the bump";
}
