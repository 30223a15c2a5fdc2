// The game run on the demo tree with a frame-stepped clock: the game world made the vehicle AI
// manager and the behaviour manager for mission nodes. Records handed to the manager as mission
// nodes would fill the five AIs, which then share the rotation of the AIs' work over 50 steps; one
// more is refused. A live traffic car taken as a mission would take it, whose driver's record asks
// for traffic following, goes from the traffic's own driving to its adopted list under the AI and
// is handed back at release. A car offered as a mission's vehicle leaves the missions' provider when
// the vehicle system removes it. When the manager goes at the level's end, no AI object is left in
// use.
#include "ai/common/AiControlRecord.h"
#include "ai/common/AiTargetRef.h"
#include "ai/population/traffic/TrafficAgent.h"
#include "ai/population/traffic/TrafficPopulation.h"
#include "ai/pursuit/behaviours/AiBehaviourManagerService.h"
#include "ai/pursuit/manager/MissionVehicleProviderService.h"
#include "ai/pursuit/manager/VehicleAiGroup.h"
#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ServiceRegistry.h"
#include "game/session/DemoVehicles.h"
#include "game/session/ParkedRow.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
constexpr double kAiRunSecondsPerFrame = 1.0 / 60.0;
constexpr int32_t kAiRunWatchSteps = 50;

struct AiRunSeen
{
    bool m_managersMade = false;
    bool m_filled = false;
    bool m_sixthRefused = false;
    int32_t m_watchedSteps = 0;
    std::array<std::array<uint32_t, VehicleAi::EWork_Count>, 5> m_work{};
    int32_t m_firstWatchedStep = -1;
    std::array<std::array<uint32_t, VehicleAi::EWork_Count>, 5> m_startWork{};
    bool m_released = false;
    /// The live traffic car handed to the AI: before, under the AI, and after release.
    bool m_trafficCarFound = false;
    uint32_t m_adoptedBefore = 99;
    bool m_takenFromTraffic = false;
    uint32_t m_adoptedUnderAi = 0;
    bool m_followerKept = false;
    bool m_recordHasAgent = false;
    uint32_t m_adoptedAfterRelease = 99;
    bool m_recordAgentCleared = false;
    bool m_backInTraffic = false;
    bool m_adoptionDone = false;
    /// The missions' provider before a car was offered twice, while offered, after its removal.
    int32_t m_offeredBefore = -1;
    int32_t m_offeredTwice = -1;
    int32_t m_offeredAfterRemoval = -1;
    int32_t m_listenersBefore = -1;
    int32_t m_listenersAfter = -1;
    int32_t m_ownerToldOfRemoval = 0;
    /// The game world's behaviour manager for mission nodes, and its pilots' pool while it lives.
    bool m_behaviourManagerMade = false;
    uint32_t m_pilotPoolCapacity = 0;
};

AiRunSeen s_aiRun;

/// The AI objects' pools still handing out elements when the manager goes at the level's end.
constexpr int kAiObjectPools[] = {EWorldPool_VehicleAi, EWorldPool_VehicleAiGroup, EWorldPool_AiPursuitTargetRef,
                                  EWorldPool_AiTargetRef, EWorldPool_AiControlRecord};
std::vector<uint32_t> s_inUseAtLevelEnd;
/// The manager's own pool as it goes: its elements in use, and whether the manager is one of them.
int32_t s_managerPoolInUse = -1;
bool s_managerInItsPool = false;

class PoolCheckingManager final : public VehicleAiManagerService
{
public:
    ~PoolCheckingManager() override
    {
        for (const int pool : kAiObjectPools)
            s_inUseAtLevelEnd.push_back(ObjectPool::Table().Descriptor(pool).m_inUse);
        s_managerPoolInUse = static_cast<int32_t>(ObjectPool::Table().Descriptor(EWorldPool_VehicleAiManager).m_inUse);
        s_managerInItsPool = ObjectPool::Table().FindPoolOf(this) == EWorldPool_VehicleAiManager;
    }
};

/// The missions' channel, on which the mission nodes' vehicles go under AI.
constexpr int32_t kMissionChannel = AiBehaviourManagerService::kChannel;
/// The records a mission would hand the manager: placed objects under AI, and one too many.
constexpr size_t kAiCount = 5;
constexpr int32_t kRecordChannels[kAiCount + 1] = {0, 1, 1, 2, 0, 2};

struct MissionRecords
{
    std::array<AiControlRecord, kAiCount + 1> m_records{};
    std::vector<AiControlRecord*> m_held;
};
MissionRecords s_mission;

class AiWatchingCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        const SessionController* const session = PlaySession();
        VehicleAiManagerService* const manager = GetVehicleAiManager();
        if (session == nullptr || manager == nullptr)
            return;
        if (!s_aiRun.m_managersMade)
            LookAtTheManagers();
        else if (!s_aiRun.m_filled)
            FillTheAis(*manager);
        else if (s_aiRun.m_watchedSteps < kAiRunWatchSteps)
            CountTheWork(*manager);
        else if (!s_aiRun.m_released)
            ReleaseTheMissionRecords(*manager);
        else if (!s_aiRun.m_adoptionDone)
            HandATrafficCarToTheAi(*manager);
        else if (s_aiRun.m_offeredBefore < 0)
            OfferACarAndRemoveIt();
    }

private:
    static void LookAtTheManagers()
    {
        s_aiRun.m_managersMade = true;
        s_aiRun.m_behaviourManagerMade = dynamic_cast<AiBehaviourManagerService*>(GetService<AiBehaviourManager>(
                                             EWorldService_AiBehaviourManager)) != nullptr;
        s_aiRun.m_pilotPoolCapacity = ObjectPool::Table().Descriptor(EBehaviourPool_AiPilot).m_capacity;
    }

    static void FillTheAis(VehicleAiManagerService& manager)
    {
        s_aiRun.m_filled = true;
        GameWorld* const world = GameWorld::Get();
        PositionedObject* const unit = world != nullptr ? world->GetPlayer(0) : nullptr;
        for (size_t i = 0; i < kAiCount; ++i)
        {
            AiControlRecord& record = s_mission.m_records[i];
            record.BindObject(unit);
            if (manager.RegisterVehicle(&record, kRecordChannels[i]) && manager.AssignAi(&record, kRecordChannels[i]))
                s_mission.m_held.push_back(&record);
        }
        AiControlRecord& sixth = s_mission.m_records[kAiCount];
        sixth.BindObject(unit);
        s_aiRun.m_sixthRefused = !manager.RegisterVehicle(&sixth, kRecordChannels[kAiCount]) &&
                                 !manager.AssignAi(&sixth, kRecordChannels[kAiCount]);
        manager.SetRotation(3);
    }

    static const VehicleAi* Ai(size_t i, const VehicleAiManagerService& manager)
    {
        return i < s_mission.m_held.size() ? manager.FindAiOfVehicle(s_mission.m_held[i], kRecordChannels[i])
                                           : nullptr;
    }

    /// The work each AI was given over exactly 50 world steps, from the AIs' own counts.
    static void CountTheWork(VehicleAiManagerService& manager)
    {
        const int32_t steps = PlaySession()->GetWorldSteps();
        const bool starting = s_aiRun.m_firstWatchedStep < 0;
        if (starting)
            s_aiRun.m_firstWatchedStep = steps;
        s_aiRun.m_watchedSteps = steps - s_aiRun.m_firstWatchedStep;
        if (!starting && s_aiRun.m_watchedSteps < kAiRunWatchSteps)
            return;
        for (size_t i = 0; i < 5; ++i)
            if (const VehicleAi* const ai = Ai(i, manager))
                for (uint32_t w = 0; w < VehicleAi::EWork_Count; ++w)
                {
                    const uint32_t count = ai->GetWorkCount(static_cast<VehicleAi::EWork>(w));
                    if (starting)
                        s_aiRun.m_startWork[i][w] = count;
                    else
                        s_aiRun.m_work[i][w] = count - s_aiRun.m_startWork[i][w];
                }
    }

    static void ReleaseTheMissionRecords(VehicleAiManagerService& manager)
    {
        s_aiRun.m_released = true;
        for (size_t i = 0; i < s_mission.m_held.size(); ++i)
            manager.UnregisterVehicle(s_mission.m_held[i], kRecordChannels[i]);
    }

    /// A moving traffic car that is a real vehicle with its driver at the wheel, or null.
    static TrafficAgent* LiveTrafficCar(TrafficPopulation& traffic)
    {
        for (uint32_t n = 0;; ++n)
        {
            TrafficAgent* const agent = traffic.GetAgentInCategory(0, n);
            if (agent == nullptr)
                return nullptr;
            if (agent->GetLiveVehicle() != nullptr && agent->HasCharacterAtWheel() && !agent->IsTaken())
                return agent;
        }
    }

    /// As a mission would: takes a live traffic car, puts its driver's record under AI with
    /// traffic following, then releases the record and gives the car back to traffic.
    static void HandATrafficCarToTheAi(VehicleAiManagerService& manager)
    {
        TrafficPopulation* const traffic = TrafficPopulation::IsActive() ? TrafficPopulation::Get() : nullptr;
        TrafficAgent* const agent = traffic != nullptr ? LiveTrafficCar(*traffic) : nullptr;
        if (agent == nullptr)
            return;
        s_aiRun.m_adoptionDone = true;
        s_aiRun.m_trafficCarFound = true;
        VehicleBody* car = agent->GetLiveVehicle();
        s_aiRun.m_adoptedBefore = traffic->GetAdoptedCount();
        TrafficTakeVehicle(car);
        s_aiRun.m_takenFromTraffic = agent->IsTaken();
        AiControlRecord& record = s_mission.m_records[0];
        record = AiControlRecord{};
        record.BindCharacter(car->GetOccupantAtWheel());
        record.m_trafficFollow = 1;
        if (!manager.RegisterVehicle(&record, kMissionChannel) ||
            !manager.AssignAi(&record, kMissionChannel))
            return;
        s_aiRun.m_adoptedUnderAi = traffic->GetAdoptedCount();
        s_aiRun.m_recordHasAgent = record.m_trafficAgent != nullptr;
        s_aiRun.m_followerKept = record.m_trafficFollow == 1;
        manager.ReleaseVehicle(&record, kMissionChannel);
        manager.UnregisterVehicle(&record, kMissionChannel);
        s_aiRun.m_adoptedAfterRelease = traffic->GetAdoptedCount();
        s_aiRun.m_recordAgentCleared = record.m_trafficAgent == nullptr;
        TrafficReleaseTakenVehicle(car);
        s_aiRun.m_backInTraffic = !agent->IsTaken() && agent->GetLiveVehicle() != nullptr;
    }

    /// A mission's vehicle object that withdraws its car from the offer when it hears it go.
    class WithdrawingOwner final : public VehicleRemovalListener
    {
    public:
        void OnVehicleRemoved(uint32_t /*key*/) override
        {
            ++s_aiRun.m_ownerToldOfRemoval;
            if (MissionVehicleProvider* const offered = GetMissionVehicleProvider())
                offered->Remove(m_car);
        }
        VehicleBody* m_car = nullptr;
    };

    /// As a mission's vehicle object would: offers a car of its own twice, withdrawing it when it
    /// hears it go (told before the provider is); then the car goes.
    static void OfferACarAndRemoveIt()
    {
        MissionVehicleProvider* const offered = GetMissionVehicleProvider();
        VehicleSystem* const vehicles = VehicleSystem::Get();
        if (offered == nullptr || vehicles == nullptr)
            return;
        const Vector4 start = DemoVehicles::StartPosition();
        uint32_t model = DemoVehicleData::kParkedCar;
        VehicleBody* car = vehicles->SpawnVehicle(model, Vector4{start.x + 40.0f, start.y, start.z + 20.0f, 1.0f}, 0.0f,
                                                  true, true, false);
        if (car == nullptr)
            return;
        s_aiRun.m_offeredBefore = static_cast<int32_t>(offered->GetCount());
        s_aiRun.m_listenersBefore = vehicles->GetListenerCount();
        WithdrawingOwner owner;
        owner.m_car = car;
        offered->Add(car, &owner);
        offered->Add(car, &owner);
        vehicles->AddVehicleListener(&owner, car, 0);
        s_aiRun.m_offeredTwice = static_cast<int32_t>(offered->GetCount());
        vehicles->Release(car);
        s_aiRun.m_offeredAfterRemoval = static_cast<int32_t>(offered->GetCount());
        s_aiRun.m_listenersAfter = vehicles->GetListenerCount();
    }
};
} // namespace

TEST(VehicleAiManagerRun, MissionRecordsFillTheFiveAisWhichShareTheirWork)
{
    s_aiRun = AiRunSeen{};
    s_inUseAtLevelEnd.clear();
    s_managerPoolInUse = -1;
    s_managerInItsPool = false;
    s_mission.m_held.clear();
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kAiRunSecondsPerFrame), "240", [] {
        RegisterService(&CreateOnHeap<AiWatchingCountdown, CountdownTimer>, EService_CountdownTimer);
        DeclarePooledType<PoolCheckingManager>(EWorldPool_VehicleAiManager);
        RegisterService(&CreateInPool<PoolCheckingManager, EWorldPool_VehicleAiManager, VehicleAiManager>,
                        EWorldService_VehicleAiManager);
    });
    LevelData::Get().Reset();

    EXPECT_EQ(s_inUseAtLevelEnd, std::vector<uint32_t>(std::size(kAiObjectPools), 0u))
        << "the AIs, groups, targets and records are all given back before the manager goes";
    ASSERT_EQ(s_mission.m_held.size(), kAiCount) << "the five AIs filled";
    EXPECT_TRUE(s_aiRun.m_sixthRefused);
    ASSERT_EQ(s_aiRun.m_watchedSteps, kAiRunWatchSteps);
    for (size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(s_aiRun.m_work[i][VehicleAi::EWork_Plan], 1u);
        EXPECT_EQ(s_aiRun.m_work[i][VehicleAi::EWork_Follow], 1u);
        EXPECT_EQ(s_aiRun.m_work[i][VehicleAi::EWork_Proxy], 1u);
        EXPECT_EQ(s_aiRun.m_work[i][VehicleAi::EWork_Drive], 10u);
    }
    EXPECT_TRUE(s_aiRun.m_released);

    ASSERT_TRUE(s_aiRun.m_trafficCarFound) << "a live traffic car came by";
    EXPECT_EQ(s_aiRun.m_adoptedBefore, 0u);
    EXPECT_TRUE(s_aiRun.m_takenFromTraffic) << "traffic no longer drives it itself";
    EXPECT_EQ(s_aiRun.m_adoptedUnderAi, 1u) << "under the AI it drives as an adopted agent";
    EXPECT_TRUE(s_aiRun.m_recordHasAgent);
    EXPECT_TRUE(s_aiRun.m_followerKept);
    EXPECT_EQ(s_aiRun.m_adoptedAfterRelease, 0u) << "released, it leaves the adopted list";
    EXPECT_TRUE(s_aiRun.m_recordAgentCleared);
    EXPECT_TRUE(s_aiRun.m_backInTraffic) << "given back, traffic drives it again";

    ASSERT_GE(s_aiRun.m_offeredBefore, 0) << "a car was offered";
    EXPECT_EQ(s_aiRun.m_offeredTwice, s_aiRun.m_offeredBefore + 2) << "offered twice, listed twice";
    EXPECT_EQ(s_aiRun.m_offeredAfterRemoval, s_aiRun.m_offeredBefore) << "a removed vehicle is listed no more";
    EXPECT_EQ(s_aiRun.m_listenersAfter, s_aiRun.m_listenersBefore);
    EXPECT_EQ(s_aiRun.m_ownerToldOfRemoval, 1) << "withdrawing during the removal upsets no other listener";

    EXPECT_TRUE(s_aiRun.m_behaviourManagerMade) << "the game world made the behaviour manager";
    EXPECT_EQ(s_aiRun.m_pilotPoolCapacity, AiBehaviourManagerService::kPilotCount);
    EXPECT_EQ(ObjectPool::Table().Descriptor(EBehaviourPool_AiPilot).m_capacity, 0u) << "given back at the end";
    EXPECT_TRUE(s_managerInItsPool);
    EXPECT_EQ(s_managerPoolInUse, 1) << "the manager alone holds its pool, so none is left when it goes";
}
