// The demo game run with the player's car driven by the keys along the ring road's south side: the
// people round the start vanish behind as the car drives on, new ones appear ahead of it, each on a
// pavement and kept 10 m from everyone while the player sits in the car, and where the car stops
// people walk the pavements round it; the count never passes the limit.
#include "ai/population/pedestrians/PedestrianManagerService.h"
#include "ai/population/roads/RoadNetwork.h"
#include "characters/Character.h"
#include "characters/CharacterManager.h"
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
#include "tools/content/DemoRing.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
constexpr double kPedDriveRunSecondsPerFrame = 1.0 / 20.0;
constexpr const char* kPedDriveRunFrameLimit = "3500";
/// World steps the car stands at the start while the pavements fill.
constexpr int32_t kPedDriveSettleSteps = 360;
/// How far the car drives along the road, and the most steps it may take.
constexpr float kPedDriveDistance = 220.0f;
constexpr int32_t kPedDriveMostSteps = 4000;
/// The speed band the up arrow keeps, metres a second.
constexpr float kPedDriveSlowest = 11.0f;
constexpr float kPedDriveFastest = 14.0f;
/// The point the steering aims at, this far ahead on the start's line, and the dead band.
constexpr float kPedDriveAimAhead = 30.0f;
constexpr float kPedDriveDeadBand = 0.4f;
/// Below this speed the car counts as stopped; the world steps it then stands.
constexpr float kPedDriveStoppedSpeed = 0.5f;
constexpr int32_t kPedDriveStoppedSteps = 360;
/// A pedestrian spawned while the player sits in the car stands at least this far from every other
/// character: the 10 m spacing, less its lateral offset from the pavement's line and a step's walk.
constexpr float kPedDriveSpacingSeen = 10.0f - Pedestrian::kMaxLateralOffset - 0.25f;

struct PedDriveSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_Drive,
        EPhase_Stop,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    bool m_upHeld = false;
    bool m_downHeld = false;
    bool m_leftHeld = false;
    bool m_rightHeld = false;
    Vector4 m_start;
    Vector4 m_direction;
    int32_t m_driveStart = -1;
    int32_t m_stoppedStep = -1;
    uint32_t m_limit = 0;
    uint32_t m_largestCount = 0;
    size_t m_countAtStart = 0;
    std::set<const CharacterInterface*> m_atStart;
    std::set<const CharacterInterface*> m_known;
    // The people spawned while the car drove: how many, how many ahead of it, the nearest any stood
    // to another character when first seen.
    uint32_t m_spawnedDriving = 0;
    uint32_t m_spawnedAhead = 0;
    float m_nearestOnSpawn = 1.0e9f;
    // At the end.
    float m_driven = 0.0f;
    float m_drivenAtStop = 0.0f;
    uint32_t m_startPeopleLeft = 0;
    uint32_t m_countAtEnd = 0;
    uint32_t m_beyondReach = 0;
    float m_farthest = 0.0f;
    float m_reach = 0.0f;
    uint32_t m_offPavement = 0;
};
PedDriveSeen s_pedDrive;

float PedDriveDistance(const Vector4& a, const Vector4& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

VehicleBody* PedDrivePlayerCar()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    CharacterInterface* const driver = player != nullptr ? player->GetCharacter() : nullptr;
    return driver != nullptr ? driver->GetCurrentVehicle() : nullptr;
}

Vector4 PedDrivePosition(const CharacterInterface* character)
{
    Vector4 position;
    character->GetPosition(position);
    return position;
}

/// The nearest any other character stands to `character`, horizontally.
float PedDriveNearestOther(const CharacterInterface* character)
{
    const CharacterManager* const characters = CharacterManager::Get();
    float nearest = 1.0e9f;
    if (characters == nullptr)
        return nearest;
    const Vector4 at = PedDrivePosition(character);
    for (int32_t list = 0; list < CharacterManager::kLists; ++list)
    {
        const CharacterManager::List& entries = characters->GetList(list);
        for (int32_t n = 0; n < entries.m_count; ++n)
            if (entries.m_characters[n] != character)
                nearest = std::min(nearest, PedDriveDistance(entries.m_characters[n]->GetPositionValue(), at));
    }
    return nearest;
}

/// Whether a pedestrian stands more than 1 m across from a pavement, or on the carriageway.
bool PedDriveOffPavement(const Vector4& position)
{
    const RoadNetwork& network = RoadNetwork::Current();
    const RoadQueryResult path = network.FindNearestPedestrianPath(position);
    const RoadQueryResult section = network.FindNearestSection(position, true, true);
    const bool carriageway =
        section.m_section != nullptr && PedDriveDistance(section.m_point, position) < DemoRing::kRoadHalfWidth;
    return carriageway || path.m_pedestrianPath == nullptr || PedDriveDistance(path.m_point, position) > 1.0f;
}

/// Plays the keys once per game tick and watches the pedestrian manager.
class PedDriveScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        PedDriveSeen& run = s_pedDrive;
        SessionController* const session = PlaySession();
        VehicleBody* const car = PedDrivePlayerCar();
        auto* const manager = dynamic_cast<PedestrianManagerService*>(
            GetService<PedestrianManager>(EWorldService_PedestrianManager));
        if (session == nullptr || car == nullptr || car->GetDynamics() == nullptr || manager == nullptr ||
            run.m_phase == PedDriveSeen::EPhase_Done || session->GetWorldSteps() == m_lastStep)
            return;
        const int32_t steps = session->GetWorldSteps();
        m_lastStep = steps;
        Matrix44 matrix;
        car->GetMatrix(matrix);
        const Vector4 position = matrix.m_rows[3];
        const float speed = car->GetDynamics()->GetForwardSpeed();
        Watch(*manager, position, matrix.m_rows[2]);
        switch (run.m_phase)
        {
        case PedDriveSeen::EPhase_Settle:
            if (steps >= kPedDriveSettleSteps)
            {
                run.m_start = position;
                run.m_direction = Vector4{matrix.m_rows[2].x, 0.0f, matrix.m_rows[2].z, 0.0f}.SetNormalised3();
                for (uint32_t n = 0; n < manager->GetCount(); ++n)
                    run.m_atStart.insert(manager->GetPedestrian(n)->GetCharacter());
                run.m_countAtStart = run.m_atStart.size();
                run.m_driveStart = steps;
                run.m_phase = PedDriveSeen::EPhase_Drive;
                // The people are measured, not the traffic: no car in the road stops the drive.
                EmptyTheRoads();
            }
            break;
        case PedDriveSeen::EPhase_Drive:
        {
            run.m_driven = position.Subtract(run.m_start).Dot3(run.m_direction);
            HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, speed < (run.m_upHeld ? kPedDriveFastest : kPedDriveSlowest));
            Steer(matrix);
            if (run.m_driven >= kPedDriveDistance || steps - run.m_driveStart > kPedDriveMostSteps)
            {
                run.m_drivenAtStop = run.m_driven;
                HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, false);
                HoldScriptedKey(DemoKeys::kLeft, run.m_leftHeld, false);
                HoldScriptedKey(DemoKeys::kRight, run.m_rightHeld, false);
                run.m_phase = PedDriveSeen::EPhase_Stop;
            }
            break;
        }
        case PedDriveSeen::EPhase_Stop:
            if (run.m_stoppedStep < 0 && speed <= kPedDriveStoppedSpeed)
                run.m_stoppedStep = steps;
            HoldScriptedKey(DemoKeys::kDown, run.m_downHeld, run.m_stoppedStep < 0);
            if (run.m_stoppedStep >= 0 && steps - run.m_stoppedStep >= kPedDriveStoppedSteps)
            {
                LookAtTheEnd(*manager, position);
                run.m_phase = PedDriveSeen::EPhase_Done;
                if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
                    events->Post("quit");
            }
            break;
        case PedDriveSeen::EPhase_Done:
            break;
        }
    }

private:
    /// Left or right towards a point ahead on the start's line.
    static void Steer(const Matrix44& matrix)
    {
        PedDriveSeen& run = s_pedDrive;
        const Vector4 position = matrix.m_rows[3];
        const float along = position.Subtract(run.m_start).Dot3(run.m_direction);
        const Vector4 aim = run.m_start.Add3(run.m_direction.Scale3(along + kPedDriveAimAhead));
        const Vector4 right = Vector4{0.0f, 1.0f, 0.0f, 0.0f}.Cross(matrix.m_rows[2]);
        const float side = aim.Subtract(position).Dot3(right);
        HoldScriptedKey(DemoKeys::kRight, run.m_rightHeld, side > kPedDriveDeadBand);
        HoldScriptedKey(DemoKeys::kLeft, run.m_leftHeld, side < -kPedDriveDeadBand);
    }

    static void Watch(const PedestrianManagerService& manager, const Vector4& car, const Vector4& forward)
    {
        PedDriveSeen& run = s_pedDrive;
        run.m_limit = manager.GetLimit();
        run.m_largestCount = std::max(run.m_largestCount, manager.GetCount());
        // The characters are pooled: one that left the manager and comes back is a new person.
        std::set<const CharacterInterface*> current;
        for (uint32_t n = 0; n < manager.GetCount(); ++n)
            if (manager.GetPedestrian(n) != nullptr)
                current.insert(manager.GetPedestrian(n)->GetCharacter());
        for (auto it = run.m_known.begin(); it != run.m_known.end();)
        {
            if (current.count(*it) != 0)
            {
                ++it;
                continue;
            }
            run.m_atStart.erase(*it);
            it = run.m_known.erase(it);
        }
        for (uint32_t n = 0; n < manager.GetCount(); ++n)
        {
            const Pedestrian* const pedestrian = manager.GetPedestrian(n);
            const CharacterInterface* const character = pedestrian != nullptr ? pedestrian->GetCharacter() : nullptr;
            if (character == nullptr || !run.m_known.insert(character).second)
                continue;
            // Those placed standing at the city's spawn points keep only 0.35 m clear, not the spacing.
            if (run.m_phase != PedDriveSeen::EPhase_Drive || pedestrian->IsAdopted() ||
                pedestrian->GetGait() == EPedestrianGait_Stand)
                continue;
            ++run.m_spawnedDriving;
            run.m_spawnedAhead += PedDrivePosition(character).Subtract(car).Dot3(forward) > 0.0f ? 1u : 0u;
            run.m_nearestOnSpawn = std::min(run.m_nearestOnSpawn, PedDriveNearestOther(character));
        }
    }

    static void LookAtTheEnd(const PedestrianManagerService& manager, const Vector4& car)
    {
        PedDriveSeen& run = s_pedDrive;
        bool cameraBased = false;
        const float reach = manager.SpawnRadius(cameraBased) + PedestrianManagerService::kRingWidth;
        run.m_countAtEnd = manager.GetCount();
        run.m_reach = reach;
        for (uint32_t n = 0; n < manager.GetCount(); ++n)
        {
            const CharacterInterface* const character = manager.GetPedestrian(n)->GetCharacter();
            const Vector4 position = PedDrivePosition(character);
            run.m_startPeopleLeft += run.m_atStart.count(character) != 0 ? 1u : 0u;
            run.m_beyondReach += PedDriveDistance(position, car) > reach ? 1u : 0u;
            run.m_farthest = std::max(run.m_farthest, PedDriveDistance(position, car));
            run.m_offPavement += PedDriveOffPavement(position) ? 1u : 0u;
        }
    }

    int32_t m_lastStep = -1;
};
} // namespace

TEST(PedestrianDriveRun, PeopleVanishBehindThePlayersCarAndAppearAheadAsItDrivesOn)
{
    s_pedDrive = PedDriveSeen{};
    LevelData::Get().Reset();
    const FixedPedestrianSeed people(7201u);
    const FixedTrafficSeed traffic(72);
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kPedDriveRunSecondsPerFrame), kPedDriveRunFrameLimit, [] {
        RegisterService(&CreateOnHeap<PedDriveScript, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();
    const PedDriveSeen& run = s_pedDrive;

    ASSERT_EQ(run.m_phase, PedDriveSeen::EPhase_Done) << "the run reached play, drove and stopped";
    EXPECT_GE(run.m_countAtStart, 4u) << "people round the start before the car drives off";
    EXPECT_GE(run.m_drivenAtStop, kPedDriveDistance) << "the car drove along the road";
    EXPECT_EQ(run.m_startPeopleLeft, 0u) << "those left behind at the start have gone";
    EXPECT_GT(run.m_spawnedDriving, 0u) << "new people appeared as the car drove";
    EXPECT_GT(2 * run.m_spawnedAhead, run.m_spawnedDriving) << "most of them ahead of the car";
    EXPECT_GE(run.m_nearestOnSpawn, kPedDriveSpacingSeen) << "spawned 10 m from everyone while the player drove";
    EXPECT_GE(run.m_countAtEnd, 4u) << "people walk the pavements where the car stopped";
    EXPECT_EQ(run.m_beyondReach, 0u) << "none farther than the spawn ring's outer edge, " << run.m_reach << " m; the farthest "
                                     << run.m_farthest;
    EXPECT_EQ(run.m_offPavement, 0u) << "each on a pavement, none on the carriageway";
    EXPECT_LE(run.m_largestCount, run.m_limit) << "never more than the limit";
}
