// The demo game run from a save with Delivery and the lap race completed: Chase is asked of the
// spooler, pinned, as the progress tree asks for a mission it opens (here from the start, where the
// spooler loads it at once). Its fleeing car comes into the world at its place on the north road
// facing east with its driver at the wheel, both among the hazards other road users keep clear of,
// the driver's actor made only once the car is in the world. The chase itself waits for the player
// at its marker, so no go-to node takes the car while the player is far from it.
#include "ai/pursuit/behaviours/AiPilot.h"
#include "core/app/CharacterInterface.h"
#include "core/app/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "game/ingame/LevelServices.h"
#include "game/session/DemoVehicles.h"
#include "missions/actors/CharacterActor.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/actors/MissionVehicle.h"
#include "missions/actors/VehicleInstance.h"
#include "missions/entities/PlacedInstances.h"
#include "missions/files/MissionInstance.h"
#include "missions/graph/MissionNodeList.h"
#include "missions/nodes/vehicles/AiGotoNode.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/ProgressSave.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr double kChaseSecondsPerFrame = 1.0 / 60.0;
constexpr const char* kChaseFrames = "600";
constexpr int32_t kChaseMission = 13;
constexpr int32_t kChaseSettleSteps = 60;
constexpr int32_t kChaseLoadSteps = 600;
/// Where the fleeing car stands: Chase's marker on the north road.
constexpr float kChaseCarX = -60.0f;
constexpr float kChaseCarZ = 424.0f;
constexpr uint32_t kChasePoints = 4;

struct ChaseSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_Load,
        EPhase_Watch,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    bool m_found = false;
    /// The car's and the driver's actor's first steps in the world.
    int32_t m_carMadeStep = -1;
    int32_t m_actorMadeStep = -1;
    bool m_carThereWhenActorMade = false;
    /// The car as it first stood with its driver at the wheel.
    bool m_driverAtWheel = false;
    Vector4 m_carAt{0.0f, 0.0f, 0.0f, 1.0f};
    float m_carForwardX = 0.0f;
    bool m_carHazard = false;
    bool m_driverHazard = false;
    /// The car under the AI: its record on the missions' channel, with an AI and one group.
    int32_t m_firstGoStep = -1;   ///< the step a go-to first had a pilot, -1 never
};
ChaseSeen s_chase;

/// The hazard roster holds the object as the kind.
bool ChaseHazardHolds(int32_t kind, const PositionedObject* object)
{
    const auto* const roster = GetService<HazardRegistry>(EWorldService_HazardRegistry);
    if (roster == nullptr || object == nullptr)
        return false;
    const Vector4 at = object->GetPositionValue();
    HazardKindMask kinds{};
    kinds[size_t(kind)] = 1;
    PositionedObject* found[16] = {};
    const int32_t count = roster->GatherNear(at.x, at.y, at.z, 1.0f, 4.0f, 10.0f, kinds, found, 16);
    return std::find(found, found + count, object) != found + count;
}

class ChaseScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        ChaseSeen& run = s_chase;
        SessionController* const session = PlaySession();
        if (session == nullptr || run.m_phase == ChaseSeen::EPhase_Done)
            return;
        const int32_t steps = session->GetWorldSteps();
        switch (run.m_phase)
        {
        case ChaseSeen::EPhase_Settle:
            if (steps < kChaseSettleSteps)
                break;
            if (SpoolableResourceManager* const spooler = GetSpooler())
            {
                const Vector4 start = DemoVehicles::StartPosition();
                const SpoolPosition at{start.x, start.z};
                spooler->RequestEntity(EResourceKind_Mission, kChaseMission, &at, ERequestMode_Pinned);
            }
            NextScriptPhase(run, steps, ChaseSeen::EPhase_Load);
            break;
        case ChaseSeen::EPhase_Load:
            if (!FindMission())
            {
                if (steps - run.m_phaseStart > kChaseLoadSteps)
                    FinishScript(run, steps, ChaseSeen::EPhase_Done);
                break;
            }
            run.m_found = true;
            NextScriptPhase(run, steps, ChaseSeen::EPhase_Watch);
            [[fallthrough]];
        case ChaseSeen::EPhase_Watch:
            WatchTheCarAppear(steps);
            WatchTheAi(steps);
            if (steps - run.m_phaseStart > kChaseLoadSteps)
                FinishScript(run, steps, ChaseSeen::EPhase_Done);
            break;
        case ChaseSeen::EPhase_Done:
            break;
        }
    }

private:
    bool FindMission()
    {
        auto* const missions = GetService<MissionSystem>(EWorldService_MissionSystem);
        MissionInstance* const mission = missions != nullptr ? missions->FindActiveMission(kChaseMission) : nullptr;
        if (mission == nullptr)
            return false;
        m_points.clear();
        for (uint32_t i = 0; i < mission->Actors().InstanceCount(); ++i)
        {
            EntityInstance* const actor = mission->Actors().GetInstance(int32_t(i));
            if (auto* const vehicle = dynamic_cast<VehicleInstance*>(actor))
                m_car = vehicle;
            else if (auto* const character = dynamic_cast<CharacterInstance*>(actor);
                     character != nullptr && !character->IsPlayer())
                m_driver = character;
            else if (auto* const point = dynamic_cast<PointInstance*>(actor))
                m_points.push_back(point->GetPoint());
        }
        m_gotos.clear();
        MissionNodeList* const nodes = mission->Nodes().GetNodeList();
        for (int32_t i = 0; nodes != nullptr && i < nodes->Count(); ++i)
            if (auto* const go = dynamic_cast<AiGotoNode*>(nodes->Get(i)))
                m_gotos.push_back(go);
        return m_car != nullptr && m_driver != nullptr && m_points.size() == kChasePoints &&
               m_gotos.size() == kChasePoints;
    }

    /// The car as it comes into the world with the mission, and its driver.
    void WatchTheCarAppear(int32_t steps)
    {
        ChaseSeen& run = s_chase;
        const bool carMade = m_car->GetWorldObject() != nullptr;
        if (run.m_carMadeStep < 0 && carMade)
            run.m_carMadeStep = steps;
        CharacterActor* const actor = m_driver->GetActor();
        if (run.m_actorMadeStep < 0 && actor != nullptr)
        {
            run.m_actorMadeStep = steps;
            run.m_carThereWhenActorMade = carMade;
        }
        VehicleBody* const body = m_car->GetVehicle();
        CharacterInterface* const character = actor != nullptr ? actor->GetCharacter() : nullptr;
        if (run.m_driverAtWheel || body == nullptr || character == nullptr || body->GetOccupantAtWheel() != character)
            return;
        run.m_driverAtWheel = true;
        Matrix44 matrix;
        body->GetMatrix(matrix);
        run.m_carAt = matrix.m_rows[3];
        run.m_carForwardX = matrix.m_rows[2].x;
        run.m_carHazard = ChaseHazardHolds(EHazardKind_Vehicle, body);
        run.m_driverHazard = ChaseHazardHolds(EHazardKind_Character, actor->GetLinkedCharacter());
    }

    /// Whether a go-to node has taken the car: its pilot made.
    void WatchTheAi(int32_t steps)
    {
        ChaseSeen& run = s_chase;
        if (run.m_firstGoStep < 0 && m_gotos.front()->GetPilot() != nullptr)
            run.m_firstGoStep = steps;
    }

    VehicleInstance* m_car = nullptr;
    CharacterInstance* m_driver = nullptr;
    std::vector<Vector4> m_points;
    std::vector<AiGotoNode*> m_gotos;
};
} // namespace

TEST(ChaseCarRun, TheFleeingCarComesWithItsDriverAtTheWheelAndNoGoToTakesItWhileThePlayerIsFar)
{
    s_chase = ChaseSeen{};
    LevelData::Get().Reset();
    PlatformParts parts = FrameClockedParts(kChaseSecondsPerFrame);
    StartWithSave(parts, "Chase");
    RunGameOverDemoTree(
        std::move(parts), kChaseFrames,
        [] { RegisterService(&CreateOnHeap<ChaseScript, CountdownTimer>, EService_CountdownTimer); },
        [](MemoryHostFileSystem& files) { AddProgressSave(files, "Chase", {11, 12}); });
    LevelData::Get().Reset();
    const ChaseSeen& run = s_chase;

    ASSERT_TRUE(run.m_found) << "Chase came from the spooler";
    ASSERT_GE(run.m_carMadeStep, 0) << "the car came into the world";
    EXPECT_TRUE(run.m_carThereWhenActorMade) << "the driver's actor came once the car was in the world";
    EXPECT_GE(run.m_actorMadeStep, run.m_carMadeStep);
    ASSERT_TRUE(run.m_driverAtWheel) << "its driver sat at the wheel";
    EXPECT_NEAR(run.m_carAt.x, kChaseCarX, 0.01f);
    EXPECT_NEAR(run.m_carAt.z, kChaseCarZ, 0.01f) << "at its place on the north road";
    EXPECT_GT(run.m_carForwardX, 0.99f) << "facing east";
    EXPECT_TRUE(run.m_carHazard) << "the car among the hazards";
    EXPECT_TRUE(run.m_driverHazard) << "its driver too";

    // The chase waits for the player at its marker: its go-to nodes have not started here, far
    // from it, and the car stays out of the AI.
    EXPECT_LT(run.m_firstGoStep, 0) << "no go-to before the player is at the start";
}
