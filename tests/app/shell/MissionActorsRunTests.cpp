// The demo game run with Delivery loaded beside the level's own mission, played on the keys: the
// player the base mission placed sits in the red car at the start; it gets out, walks to Delivery's
// car at the kerb, gets in and drives it away, and all the while the car the player drives is
// Delivery's mission vehicle, linked.
#include "core/app/seams/CharacterInterface.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "game/ingame/LevelServices.h"
#include "game/session/DemoVehicles.h"
#include "game/session/MissionActorLookups.h"
#include "missions/actors/CharacterActor.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/actors/MissionEntityTrackerService.h"
#include "missions/actors/MissionVehicle.h"
#include "missions/actors/VehicleInstance.h"
#include "missions/files/MissionInstance.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/WalkOnKeys.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"
#include "tools/content/DemoMissionData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kActorsSecondsPerFrame = 1.0 / 60.0;
constexpr const char* kActorsFrames = "3000";
constexpr int32_t kActorsSettleSteps = 60;
constexpr int32_t kActorsPhaseLimit = 1200;
/// Steps the player stands at the car's door before F, and drives it after.
constexpr int32_t kActorsStandSteps = 30;
constexpr int32_t kActorsDriveSteps = 240;
constexpr int32_t kActorsFreeRoam = DemoMissionData::kBaseMissionId;
constexpr int32_t kActorsDelivery = DemoMissionData::kDeliveryId;
/// Out on the road south of the kerb, level with Delivery's car, before turning to its door.
constexpr float kActorsRoadZ = -422.0f;
/// How far out from the car's side the walk to its door keeps.
constexpr float kActorsOutFromSide = 1.5f;

struct ActorsSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_Load,
        EPhase_GetOut,
        EPhase_ToRoad,
        EPhase_ToDoor,
        EPhase_GetIn,
        EPhase_Drive,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    // At the start.
    bool m_trackerInPlace = false;
    bool m_playerInstanceIsFreeRoams = false;
    bool m_playerIsTheActorsPlayer = false;
    bool m_seatedInRedCar = false;
    float m_redCarFromStart = -1.0f;
    // Delivery's car.
    bool m_deliveryCarFound = false;
    bool m_atTheWheel = false;
    int32_t m_driveSteps = 0;
    int32_t m_lookupMisses = 0;
    int32_t m_unlinkedSteps = 0;
    float m_driven = 0.0f;
};
ActorsSeen s_actors;

CharacterInterface* ActorsPlayer()
{
    GameWorld* const world = GameWorld::Get();
    PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
    return player != nullptr ? player->GetCharacter() : nullptr;
}

MissionSystem* ActorsMissions()
{
    return GetService<MissionSystem>(EWorldService_MissionSystem);
}

/// The first instance of the type in the active mission that passes the test, or null.
template <typename Test>
EntityInstance* FindActorsInstance(int32_t missionId, uint32_t typeId, Test test)
{
    MissionInstance* const mission =
        ActorsMissions() != nullptr ? ActorsMissions()->FindActiveMission(missionId) : nullptr;
    if (mission == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < mission->Actors().InstanceCount(); ++i)
    {
        EntityInstance* const instance = mission->Actors().GetInstance(int32_t(i));
        if (instance != nullptr && instance->GetTypeId() == typeId && test(*instance))
            return instance;
    }
    return nullptr;
}

float ActorsFlatDistance(const Vector4& a, const Vector4& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

class ActorsScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        ActorsSeen& run = s_actors;
        SessionController* const session = PlaySession();
        CharacterInterface* const player = ActorsPlayer();
        if (session == nullptr || player == nullptr || run.m_phase == ActorsSeen::EPhase_Done)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t in = steps - run.m_phaseStart;
        if (in > kActorsPhaseLimit)
        {
            run.m_failedPhase = run.m_phase;
            return Finish(steps);
        }
        Vector4 at;
        player->GetPosition(at);
        switch (run.m_phase)
        {
        case ActorsSeen::EPhase_Settle:
            if (steps < kActorsSettleSteps)
                break;
            NoteTheStart(*player);
            // The run is about the player: no traffic walks or drives in the way.
            EmptyTheStreets();
            if (SpoolableResourceManager* const spooler = GetSpooler())
            {
                const SpoolPosition position{at.x, at.z};
                spooler->RequestEntity(EResourceKind_Mission, kActorsDelivery, &position, ERequestMode_Pinned);
            }
            NextScriptPhase(run, steps, ActorsSeen::EPhase_Load);
            break;
        case ActorsSeen::EPhase_Load:
            m_car = static_cast<VehicleInstance*>(
                FindActorsInstance(kActorsDelivery, EEntityTypeId_Vehicle, [](EntityInstance&) { return true; }));
            run.m_deliveryCarFound = m_car != nullptr && m_car->GetVehicle() != nullptr;
            if (run.m_deliveryCarFound)
                NextScriptPhase(run, steps, ActorsSeen::EPhase_GetOut);
            break;
        case ActorsSeen::EPhase_GetOut:
            HoldScriptedKey(DemoKeys::kF, m_f, in < 8);
            if (in >= 8 && player->GetState() == ECharacterState_OnFoot)
                NextScriptPhase(run, steps, ActorsSeen::EPhase_ToRoad);
            break;
        case ActorsSeen::EPhase_ToRoad:
        {
            // Along the road, clear of the vehicles at the kerb, to a point out from the car's side.
            const Vector4 goal{Door().x + kActorsOutFromSide, at.y, kActorsRoadZ, 1.0f};
            const bool go = ActorsFlatDistance(at, goal) > 1.0f;
            WalkTowardOnKeys(m_walk, at, goal, go);
            if (!go)
                NextScriptPhase(run, steps, ActorsSeen::EPhase_ToDoor);
            break;
        }
        case ActorsSeen::EPhase_ToDoor:
        {
            // Up beside the car, clear of its rear corner, until the door is within reach.
            const bool go = ActorsFlatDistance(at, Door()) > 2.0f;
            WalkTowardOnKeys(m_walk, at, Door().Add3(Vector4{kActorsOutFromSide, 0.0f, 0.0f, 0.0f}), go);

            // At the door, the player lets the walk come to a stand before reaching for it.
            m_standingSteps = go ? 0 : m_standingSteps + 1;
            if (m_standingSteps >= kActorsStandSteps)
                NextScriptPhase(run, steps, ActorsSeen::EPhase_GetIn);
            break;
        }
        case ActorsSeen::EPhase_GetIn:
            HoldScriptedKey(DemoKeys::kF, m_f, in < 8);
            if (in >= 8 && player->GetState() == ECharacterState_Seated &&
                player->GetCurrentVehicle() == m_car->GetVehicle())
            {
                run.m_atTheWheel = true;
                m_car->GetVehicle()->GetPosition(m_driveFrom);
                NextScriptPhase(run, steps, ActorsSeen::EPhase_Drive);
            }
            break;
        case ActorsSeen::EPhase_Drive:
        {
            HoldScriptedKey(DemoKeys::kUp, m_up, true);
            WatchTheDrive(*player);
            if (in >= kActorsDriveSteps)
                Finish(steps);
            break;
        }
        case ActorsSeen::EPhase_Done:
            break;
        }
    }

private:
    /// Who placed the player and the car it sits in.
    void NoteTheStart(CharacterInterface& player)
    {
        ActorsSeen& run = s_actors;
        run.m_trackerInPlace = &MissionEntityTracker::Get() == &MissionEntityTrackerService::Global();
        auto* const instance = static_cast<CharacterInstance*>(
            FindActorsInstance(kActorsFreeRoam, EEntityTypeId_Character, [](EntityInstance& found) {
                return static_cast<CharacterInstance&>(found).IsPlayer();
            }));
        // The player's actor reference (-2) reads the game world's player instance.
        run.m_playerInstanceIsFreeRoams = instance != nullptr && GameWorld::Get()->GetPlayerInstance() == instance;
        const CharacterActor* const actor = instance != nullptr ? instance->GetActor() : nullptr;
        run.m_playerIsTheActorsPlayer = actor != nullptr && actor->GetHumanPlayer() == GameWorld::Get()->GetPlayer(0);
        const VehicleInstance* const redCar = instance != nullptr ? instance->GetInitialVehicle() : nullptr;
        VehicleBody* const body = redCar != nullptr ? redCar->GetVehicle() : nullptr;
        run.m_seatedInRedCar = body != nullptr && player.GetCurrentVehicle() == body &&
                               player.GetState() == ECharacterState_Seated &&
                               redCar->GetModel() == DemoVehicles::PlayerModel();
        if (body != nullptr)
        {
            Vector4 place;
            body->GetPosition(place);
            run.m_redCarFromStart = ActorsFlatDistance(place, DemoVehicles::StartPosition());
        }
    }

    /// Every driven step: the player's vehicle is Delivery's mission vehicle, linked.
    void WatchTheDrive(CharacterInterface& player)
    {
        ActorsSeen& run = s_actors;
        ++run.m_driveSteps;
        VehicleBody* const driven = player.GetCurrentVehicle();
        const MissionVehicleBase* const found = FindMissionVehicleOfBody(ActorsMissions(), driven).m_found;
        run.m_lookupMisses += driven == nullptr || found != m_car->GetWorldObject() ? 1 : 0;
        run.m_unlinkedSteps +=
            m_car->GetWorldObject() == nullptr || m_car->GetWorldObject()->GetBody() != driven ? 1 : 0;
        if (driven != nullptr)
        {
            Vector4 now;
            driven->GetPosition(now);
            run.m_driven = ActorsFlatDistance(now, m_driveFrom);
        }
    }

    /// The driver's door of Delivery's car: beside it on its right.
    Vector4 Door() const
    {
        Matrix44 matrix;
        m_car->GetVehicle()->GetMatrix(matrix);
        return matrix.m_rows[3].Add3(matrix.m_rows[0].Scale3(m_car->GetVehicle()->GetWidth() * 0.5f));
    }

    void Finish(int32_t steps)
    {
        HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kF, m_f, false);
        WalkTowardOnKeys(m_walk, Vector4{}, Vector4{}, false);
        FinishScript(s_actors, steps, ActorsSeen::EPhase_Done);
    }

    VehicleInstance* m_car = nullptr;
    Vector4 m_driveFrom{};
    WalkKeys m_walk;
    int32_t m_standingSteps = 0;
    bool m_f = false;
    bool m_up = false;
};
} // namespace

TEST(MissionActorsRun, ThePlayerTheMissionPlacedLeavesTheRedCarAndDrivesDeliverysCar)
{
    s_actors = ActorsSeen{};
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kActorsSecondsPerFrame), kActorsFrames,
                        [] { RegisterService(&CreateOnHeap<ActorsScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();

    EXPECT_EQ(s_actors.m_failedPhase, -1) << "every phase ended in time";
    EXPECT_TRUE(s_actors.m_trackerInPlace) << "the program's mission entity tracker";
    EXPECT_TRUE(s_actors.m_playerInstanceIsFreeRoams) << "the base mission's player instance is the world's";
    EXPECT_TRUE(s_actors.m_playerIsTheActorsPlayer) << "its actor made the human player";
    EXPECT_TRUE(s_actors.m_seatedInRedCar) << "seated in its initial vehicle, the era's player car";
    EXPECT_GE(s_actors.m_redCarFromStart, 0.0f);
    EXPECT_LT(s_actors.m_redCarFromStart, 0.5f) << "the red car at the level's start";
    ASSERT_TRUE(s_actors.m_deliveryCarFound) << "Delivery loaded, its car in the world";
    ASSERT_TRUE(s_actors.m_atTheWheel) << "the player got in at the wheel of Delivery's car";
    EXPECT_EQ(s_actors.m_driveSteps, kActorsDriveSteps);
    EXPECT_EQ(s_actors.m_lookupMisses, 0) << "the driven vehicle's mission vehicle is Delivery's, every step";
    EXPECT_EQ(s_actors.m_unlinkedSteps, 0) << "it stays linked while in use";
    EXPECT_GT(s_actors.m_driven, 10.0f) << "the throttle drove it";
}
