// The demo game run from a save with Delivery and the lap race completed: Chase is asked of the
// spooler, pinned, as the progress tree asks for a mission it opens, here from the start on the
// south side, far from the chase's place on the north road, where the city's ground is not loaded.
// Its fleeing car joins the world there and waits: no vehicle is made over ground that is not
// loaded (one made there fell through), so its driver, whose actor is made only after the car's
// world object, has no character in the world either, and no go-to takes the car while the player
// is far from the chase's marker. The car coming at its place once the player drives near
// is the chase start run's.
#include "ai/pursuit/behaviours/AiPilot.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/app/timing/CountdownTimer.h"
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
#include "tests/support/app/ChaseMissionActors.h"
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
#include "world/static/GroundBsp.h"
#include "tools/content/DemoMissionData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr double kChaseSecondsPerFrame = 1.0 / 60.0;
constexpr const char* kChaseFrames = "600";
constexpr int32_t kChaseMission = DemoMissionData::kChaseId;
constexpr int32_t kChaseSettleSteps = 60;
constexpr int32_t kChaseLoadSteps = 600;
/// Where the fleeing car stands on the north road, in its eastbound lane.
constexpr float kChaseCarX = -60.0f;
constexpr float kChaseCarZ = 422.5f;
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
    /// The car's world object made and in the world (its streaming area waiting).
    int32_t m_carMadeStep = -1;
    bool m_carInWorld = false;
    /// Steps watched, and whether the ground under the car's place, a vehicle for it, or its
    /// driver's actor were ever there.
    int32_t m_watchedSteps = 0;
    bool m_groundLoaded = false;
    bool m_bodyMade = false;
    /// The driver's actor, made only after the car's world object, and whether it ever had its
    /// character in the world.
    int32_t m_actorMadeStep = -1;
    bool m_carThereWhenActorMade = false;
    bool m_driverLinked = false;
    int32_t m_firstGoStep = -1; ///< the step a go-to first had a pilot, -1 never
};
ChaseSeen s_chase;

class ChaseScript final : public CountdownTimer, private ChaseMissionActors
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
        return Collect(missions != nullptr ? missions->FindActiveMission(kChaseMission) : nullptr) &&
               m_points.size() == kChasePoints && m_gotos.size() == kChasePoints;
    }

    /// The car far from the player: in the world, waiting for the ground under it.
    void WatchTheCarAppear(int32_t steps)
    {
        ChaseSeen& run = s_chase;
        auto* const object = static_cast<MissionVehicle*>(m_car->GetWorldObject());
        if (run.m_carMadeStep < 0 && object != nullptr)
        {
            run.m_carMadeStep = steps;
            run.m_carInWorld = object->IsInWorld();
        }
        ++run.m_watchedSteps;
        if (GroundBsp* const ground = GroundBsp::GetMade())
            run.m_groundLoaded = run.m_groundLoaded || ground->GetHeightBelow(Vector4{kChaseCarX, 2.5f, kChaseCarZ,
                                                                                      1.0f}) > GroundBsp::kNoGround;
        run.m_bodyMade = run.m_bodyMade || m_car->GetVehicle() != nullptr;
        CharacterActor* const actor = m_driver->GetActor();
        if (run.m_actorMadeStep < 0 && actor != nullptr)
        {
            run.m_actorMadeStep = steps;
            run.m_carThereWhenActorMade = object != nullptr;
        }
        run.m_driverLinked = run.m_driverLinked || (actor != nullptr && actor->GetLinkedCharacter() != nullptr);
    }

    /// Whether a go-to node has taken the car: its pilot made.
    void WatchTheAi(int32_t steps)
    {
        ChaseSeen& run = s_chase;
        if (run.m_firstGoStep < 0 && m_gotos.front()->GetPilot() != nullptr)
            run.m_firstGoStep = steps;
    }
};
} // namespace

TEST(ChaseCarRun, TheFleeingCarWaitsWhereItsGroundIsNotLoadedAndNoGoToTakesIt)
{
    s_chase = ChaseSeen{};
    LevelData::Get().Reset();
    PlatformParts parts = FrameClockedParts(kChaseSecondsPerFrame);
    StartWithSave(parts, "Chase");
    RunGameOverDemoTree(
        std::move(parts), kChaseFrames,
        [] { RegisterService(&CreateOnHeap<ChaseScript, CountdownTimer>, EService_CountdownTimer); },
        [](MemoryHostFileSystem& files) {
            AddProgressSave(files, "Chase", {11, 12});
        });
    LevelData::Get().Reset();
    const ChaseSeen& run = s_chase;

    ASSERT_TRUE(run.m_found) << "Chase came from the spooler";
    ASSERT_GE(run.m_carMadeStep, 0) << "the car's world object was made";
    EXPECT_TRUE(run.m_carInWorld) << "and joined the world, waiting in its streaming area";
    EXPECT_GT(run.m_watchedSteps, kChaseLoadSteps / 2);
    EXPECT_FALSE(run.m_groundLoaded) << "the north road's ground stays unloaded while the player is at the start";
    EXPECT_FALSE(run.m_bodyMade) << "no vehicle made where it would fall through";
    EXPECT_TRUE(run.m_carThereWhenActorMade) << "the driver's actor came once the car's world object was there";
    EXPECT_FALSE(run.m_driverLinked) << "but no driver in the world without his car";

    // The chase waits for the player at its marker: its go-to nodes have not started here, far
    // from it, and the car stays out of the AI.
    EXPECT_LT(run.m_firstGoStep, 0) << "no go-to before the player is at the start";
}
