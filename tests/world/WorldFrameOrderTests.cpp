// The world frame's orders on recording fakes: the session's start, the game world's start, three
// world steps, a draw, the end of play and the session's teardown.
#include "core/app/timing/GameClock.h"
#include "core/registry/ObjectPool.h"
#include "render/core/RenderView.h"
#include "tests/world/WorldFrameFixture.h"
#include "world/frame/GameSession.h"
#include "world/frame/GameWorldFrame.h"
#include "world/GameRandom.h"
#include "world/frame/InGameState.h"
#include "world/frame/InGameView.h"
#include "world/MissionTextDisplay.h"
#include "physics/world/PhysicsWorld.h"
#include "world/static/GroundBsp.h"
#include "world/static/GroundBspVehicleGround.h"

#include <algorithm>

namespace
{
using Log = std::vector<std::string>;

/// The entries of the log from the first `from` on, up to (not including) the first `to` after it.
Log Between(const Log& log, const std::string& from, const std::string& to)
{
    // If `from` is not in the log, both iterators are the end and the result is empty. That check
    // also keeps `begin + 1` from stepping past the end.
    auto begin = std::find(log.begin(), log.end(), from);
    // The search starts one entry later, so the same text can serve as both bounds: in {P, A, P,
    // B}, from P to P gives {P, A}. Without a second match the result runs to the end of the log.
    auto end = begin == log.end() ? log.end() : std::find(begin + 1, log.end(), to);
    return Log(begin, end);
}

// Drives the frame through its life in order: StartSession, then StartWorld, then EndAll. Tests
// that need the level-made services place them between the first two. The start helpers return
// void because gtest's ASSERT macros require it.
class WorldFrameOrderTest : public WorldFrameFixture
{
protected:
    void StartSession()
    {
        auto* session = StoreCreatedService<GameSession>(EService_GameSession);
        ASSERT_NE(session, nullptr);
        GameSession* self = nullptr;
        // Start hands the session back through its argument, which begins as null, so the check
        // below fails if Start does not set it.
        session->Start(self);
        EXPECT_EQ(self, session);
    }

    void StartWorld()
    {
        auto* world = StoreCreatedService<GameWorld>(EWorldService_GameWorld);
        ASSERT_NE(world, nullptr);
        world->Start();
    }

    void EndAll()
    {
        // Several tests have already called EndSession themselves, so this may be a second call on
        // the same world.
        if (GameWorld* world = GameWorld::Get())
            world->EndSession();
        // The world goes before the session because ending play still uses session services, such
        // as the mission system and the spooler.
        DestroyService<GameWorld>(EWorldService_GameWorld);
        DestroyService<GameSession>(EService_GameSession);
        // Comes last, since the end of play still calls the overlays through their slot.
        RemoveLevelServices();
    }
};
} // namespace

// Checks the session without a world: first the order of creation and binding, then the order of
// destruction. The registered fakes do not include GameSession, so its creator is the one the
// registry already holds.
TEST_F(WorldFrameOrderTest, TheSessionMakesItsServicesBindsTheKindsAndTearsDownInItsOrders)
{
    RegisterAllRecordingFakes();
    StartSession();
    // The five bindings can come only after service 77, the spooler, exists, and the owners 27,
    // 115, 72 and 73 are made before it. The world's services must not appear here, as the lists
    // are compared whole.
    EXPECT_EQ(WorldLog(),
              (Log{"create 27", "AnimationSystem::Initialise", "create 115", "create 72", "create 73", "create 172",
                   "create 49", "ActiveEntitySet::Initialise", "create 77", "SetKindOwner 3 owner",
                   "SetKindOwner 2 owner", "SetKindOwner 1 owner", "SetKindOwner 4 owner", "SetKindOwner 5 owner",
                   "create 185", "create 50", "create 178", "TimeOfDay::Initialise"}));
    // The buffer table and the clock have no recording fake and so no "create" line; they are
    // looked up directly.
    EXPECT_NE(ServiceTable[EService_DynamicBufferTable], nullptr);
    ASSERT_NE(GameClock::Get(), nullptr);
    EXPECT_EQ(GameClock::Get()->m_worldTickCount, 0);
    auto* spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
    EXPECT_EQ(spooler->GetKindOwner(EResourceKind_Animation),
              GetService<AnimationKindOwner>(EWorldService_AnimationClipSetManager))
        << "the animation kind goes to the clip set manager the animation system made";
    EXPECT_EQ(spooler->GetKindOwner(EResourceKind_Character),
              GetService<CharacterRosterService>(EService_CharacterModelRoster));

    // Put in by hand after the start, as a level start would, so that the teardown has a vehicle
    // system to delete. The log is then cleared to hold the teardown alone.
    ServiceTable[EService_VehicleSystem] = new RecordingVehicles();
    WorldLog().clear();
    DestroyService<GameSession>(EService_GameSession);
    // Kind 0 loses its owner just before the vehicle system is deleted, and the other five are
    // unbound before the spooler, 77, goes. The owners 73, 72, 115 and 27 are destroyed after it,
    // so the spooler is never left pointing at a dead owner. The order is not the reverse of
    // creation: 185 is made after 77 but goes last.
    EXPECT_EQ(WorldLog(), (Log{"destroy 178 delete", "SetKindOwner 0 none", "destroy 198 delete", "destroy 50 delete",
                               "SetKindOwner 4 none", "SetKindOwner 5 none", "SetKindOwner 2 none",
                               "SetKindOwner 3 none", "SetKindOwner 1 none", "destroy 77 delete", "destroy 38 raw",
                               "destroy 6 delete", "destroy 49 direct", "destroy 172 delete", "destroy 73 raw",
                               "destroy 72 raw", "destroy 115 direct", "destroy 27 direct", "destroy 185 delete"}));
}

// Follows one session through start, three steps, a draw and the end, clearing the log between the
// stages so that each list is compared whole.
TEST_F(WorldFrameOrderTest, AStretchOfPlayFollowsTheWorldAndInGameStateOrders)
{
    RegisterAllRecordingFakes();
    RecordingRoadNetwork network;
    RoadNetworkAccess::Install(&network);
    // The seed is fixed so that the Setup entry is known in advance. The source is process-wide
    // and the fixture does not reset it, so the test sets it back to null at its end.
    InGameState::SetTrafficSeedSource([]() -> uint32_t { return 77; });
    StartSession();
    // Needed before StartWorld, which already calls the litter, the overlays and the streamer.
    PlaceLevelServices();
    WorldLog().clear();

    StartWorld();
    const Log start = WorldLog();
    // The viewer tracker is updated twice: once before the first character update, and again after
    // the missions are activated and just before the traffic agents are spawned. The vehicle AI is
    // created in the in-game state's Enter but reset only in the later part of the start.
    EXPECT_EQ(
        start,
        (Log{"CreateCamera", "create 173", "create 109", "VisualEffectsManager::Initialise",
             // The in-game state's Enter.
             "RoadNetwork::OnEnter", "create 111", "create 112", "create 89", "WorldProps::Enter", "create 93",
             "LightGatherer::Reset", "create 90", "WorldInstanceLists::Enter", "create 91", "PropAnimators::Enter",
             "create 88", "PortalVisibility::Initialise", "create 92", "GroundBsp::Enter", "create 108", "create 117",
             "SimulationActionFlags::Reset", "create 66", "WaterSurface::Initialise", "create 107",
             "WeaponDefinitions::SetDefaults", "create 116", "create 114", "CharacterManager::Initialise", "create 39",
             "PedestrianManager::Initialise", "create 41", "create 43", "create 44", "create 122",
             "TrafficLightLamps::CreateBuffer", "create 121", "LampAndTreeSprites::CreateBuffers", "create 124",
             "Litter::ResetAt", "create 42", "TrafficPopulation::Setup 77",
             // The rest of the world's start.
             "create 181", "BlipManager::Initialise", "create 183", "create 186", "CollectablesManager::Reset",
             "VehicleAiManager::Reset", "OverlayManager::Reset", "OverlayManager::Start",
             "CityStreamer::UpdateViewerTracker", "CharacterManager::Update", "create 170",
             "MissionSystem::ActivateAll", "MissionEntityTracker::Update", "CityStreamer::UpdateViewerTracker",
             "TrafficPopulation::SpawnAgents", "TimeOfDay::ApplyStartTime"}));
    // These four log no creation, so their slots are checked instead.
    EXPECT_NE(ServiceTable[EWorldService_GameRandom], nullptr);
    EXPECT_NE(ServiceTable[EWorldService_MissionTimer], nullptr);
    EXPECT_NE(ServiceTable[EWorldService_MissionTextDisplay], nullptr);
    EXPECT_NE(ServiceTable[EWorldService_InGameView], nullptr);

    WorldLog().clear();
    GameWorld* const world = GameWorld::Get();
    for (int step = 0; step < 3; ++step)
        world->Update();
    // Three updates log three polls. Cutting from the first poll to the next leaves exactly the
    // first step.
    const Log oneStep = Between(WorldLog(), "LevelLoader::Poll", "LevelLoader::Poll");
    // The vehicles step before the physics world and are refreshed after it. The camera and the
    // mission tracker come after the whole in-game state.
    EXPECT_EQ(oneStep, (Log{"LevelLoader::Poll", "StreamingFocus::Update", "TimeOfDay::Update",
                            "VisualEffectsManager::Update", "CollectablesManager::Update", "MissionSystem::Update",
                            // The in-game state's Update.
                            "CharacterModelRoster::Update", "PedestrianManager::Update", "WeaponDefinitions::Update",
                            "SimulationActionFlags::UpdateInGameActions", "CityStreamer::UpdateViewerTracker",
                            "WorldProps::Update", "WorldInstanceLists::Update", "PropAnimators::Update",
                            "PortalVisibility::Update", "LightGatherer::Update", "VehicleSystem::Step",
                            "SoundManager::Update 1", "PoliceResponse::Update", "VehicleAiManager::Update",
                            "PhysicsWorldService::Step", "VehicleSystem::RefreshAll", "CharacterManager::Update",
                            "WaterSurface::Update", "WorldParticleEmitters::Update", "ParticleEffectLibrary::Update",
                            "TrafficPopulation::Update", "RoadNetworkQuery::Reset", "TrafficLightLamps::Update",
                            "RoadNetwork::OnUpdate", "Litter::Step",
                            // After it.
                            "Camera::Update", "MissionEntityTracker::Update"}));
    // One world update makes one physics step, so three updates give three. The clock stood at 0
    // after the session's start and must now read 3.
    EXPECT_EQ(std::count(WorldLog().begin(), WorldLog().end(), "PhysicsWorldService::Step"), 3);
    EXPECT_EQ(GameClock::Get()->m_worldTickCount, 3) << "the game clock counts the steps";

    WorldLog().clear();
    RenderView view(0);
    // Draw is called on the in-game state itself and not through the world, so this list covers
    // that state's order alone.
    GetService<InGameState>(EWorldService_InGameState)->Draw(Matrix44::Identity(), view);
    EXPECT_EQ(WorldLog(), (Log{"PortalVisibility::Draw", "WorldProps::Draw", "VehicleSystem::Draw",
                               "CharacterManager::Draw", "WorldInstanceLists::Draw", "WaterSurface::Draw",
                               "ParticleEffectLibrary::Draw", "TrafficLightLamps::Draw", "TrafficPopulation::Draw",
                               "RoadNetwork::Draw", "PedestrianManager::Draw", "Litter::Draw"}));

    WorldLog().clear();
    world->EndSession();
    // The missions are deactivated first, while the entities they use still exist. The police and
    // the vehicle AI go before the remaining vehicles are removed, and the road network is freed
    // after the in-game services. The six flushes come at the very end and need the spooler, which
    // the session destroys only later.
    EXPECT_EQ(WorldLog(),
              (Log{"MissionSystem::DeactivateAll", "MissionEntityTracker::ReleaseAll", "destroy 170 delete",
                   "destroy 176 delete", "destroy 186 delete", "destroy 184 delete", "destroy 183 direct",
                   "destroy 180 raw", "destroy 181 direct", "destroy 177 direct", "MissionVehicleProvider::Clear",
                   "destroy 85 delete",
                   // The in-game state's teardown.
                   "destroy 44 delete", "destroy 43 delete",
                   // The vehicles left in the world, before anything they use goes.
                   "VehicleSystem::RemoveAllVehicles", "destroy 39 delete", "destroy 41 raw",
                   "destroy 114 delete", "destroy 116 delete", "destroy 107 delete", "destroy 124 delete",
                   "destroy 122 delete", "destroy 108 delete", "destroy 92 raw", "destroy 88 delete",
                   "destroy 91 delete", "destroy 90 delete", "destroy 93 delete", "destroy 89 delete",
                   "destroy 117 delete", "destroy 66 delete", "destroy 121 direct", "destroy 112 direct",
                   "destroy 111 delete", "RoadNetwork::Free",
                   // The rest of the end of play.
                   "destroy 109 delete", "destroy 173 delete", "DestroyCamera", "OverlayManager::Stop",
                   "FlushKind 2", "FlushKind 4", "FlushKind 0", "FlushKind 3",
                   "FlushKind 5", "FlushKind 1"}));
    // The fake returns null only after Free was called on it.
    EXPECT_EQ(RoadNetworkAccess::Installed().Get(), nullptr) << "the road network is let go";
    EndAll();
    InGameState::SetTrafficSeedSource(nullptr);

    for (const int id : kWorldFrameServices)
        EXPECT_EQ(ServiceTable[id], nullptr) << "service " << id << " is left behind";
    auto* const spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
    EXPECT_EQ(spooler, nullptr);
}

// Checks that the two ground hooks are set by the world's start and cleared by the end of play, so
// neither outlasts the ground data it asks.
TEST_F(WorldFrameOrderTest, TheInGameStateHandsThePhysicsWorldTheGroundQueryWhileItLasts)
{
    RegisterAllRecordingFakes();
    StartSession();
    PlaceLevelServices();
    // The recording physics service keeps the base Initialise, so there is a real PhysicsWorld
    // whose callback can be read.
    m_physics.Initialise(1.0f / 120.0f);
    PhysicsWorld* const physics = m_physics.GetWorld();
    ASSERT_NE(physics, nullptr);
    // Both hooks have to be empty beforehand, or the checks after StartWorld could pass on
    // something set earlier.
    EXPECT_EQ(physics->GetGroundCallback(), nullptr);
    EXPECT_EQ(GetVehicleGroundSource(), nullptr);
    StartWorld();
    EXPECT_EQ(physics->GetGroundCallback(), &GroundBsp::PhysicsGround);
    EXPECT_EQ(GetVehicleGroundSource(), &GroundBspVehicleGround::Shared()) << "the vehicles ask the same ground";
    // EndSession is called alone, ahead of EndAll, so the null checks show that the end of play
    // clears the hooks and not the session's teardown.
    GameWorld::Get()->EndSession();
    EXPECT_EQ(physics->GetGroundCallback(), nullptr);
    EXPECT_EQ(GetVehicleGroundSource(), nullptr);
    EndAll();
}

// Replaces just two creators with classes that look at the object pools as they are built or
// destroyed. The other services come from the creators the registry already holds.
TEST_F(WorldFrameOrderTest, ThePoolsAreReservedBeforeTheAiAndPoliceExistAndReleasedAfterTheyGo)
{
    struct Seen
    {
        bool m_reservedAtAi = false;
        bool m_reservedAtPolice = false;
    };
    // Static because a local class cannot use the automatic variables of the function around it.
    // It keeps its value if the test is repeated in one process, so it is reset on the next line.
    static Seen s_seen;
    s_seen = Seen{};
    struct PoolCheckingAi : VehicleAiManager
    {
        // A pool with a non-null block counts as reserved. The constructor runs inside StartWorld,
        // so this catches the moment the AI is created.
        PoolCheckingAi() { s_seen.m_reservedAtAi = ObjectPool::Table().Descriptor(EWorldPool_VehicleAi).m_block != nullptr; }
    };
    struct PoolCheckingPolice : PoliceResponse
    {
        PoolCheckingPolice()
        {
            s_seen.m_reservedAtPolice = ObjectPool::Table().Descriptor(EWorldPool_PoliceUnit).m_block != nullptr;
        }
        ~PoolCheckingPolice() override
        {
            // Runs during EndAll, while the police object is being deleted: its pool block must
            // still be there and the shutdown flag must be up. The end of the test checks that the
            // flag is down again.
            EXPECT_NE(ObjectPool::Table().Descriptor(EWorldPool_PoliceUnit).m_block, nullptr)
                << "the police's pools are still there while it goes";
            EXPECT_TRUE(IsPoliceShuttingDown());
        }
    };
    RegisterService(&CreateOnHeap<PoolCheckingAi, VehicleAiManager>, EWorldService_VehicleAiManager);
    RegisterService(&CreateOnHeap<PoolCheckingPolice, PoliceResponse>, EWorldService_PoliceResponse);
    StartSession();
    StartWorld();
    EXPECT_TRUE(s_seen.m_reservedAtAi);
    EXPECT_TRUE(s_seen.m_reservedAtPolice);
    EndAll();
    // Every pool from 11 to 21 must have given up its block once the world and the session are
    // gone.
    for (const int pool : {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21})
        EXPECT_EQ(ObjectPool::Table().Descriptor(pool).m_block, nullptr) << "pool " << pool;
    EXPECT_FALSE(IsPoliceShuttingDown());
}

// Runs the frame with nearly all service slots empty, since PlaceLevelServices is not called
// either. The start, the steps and the end must therefore cope with services that are not there.
TEST_F(WorldFrameOrderTest, TheSameRunWithNoServiceCreatorsCompletes)
{
    // Only the world frame's own services keep their creators.
    ServiceRegistry::Instance() = ServiceRegistry::Table{};
    // These six are the only creators left after the table was cleared. Asking for another number
    // finds no creator.
    RegisterService(&CreateOnHeap<GameSession>, EService_GameSession);
    RegisterService(&CreateOnHeap<GameWorldFrame, GameWorld>, EWorldService_GameWorld);
    RegisterService(&CreateOnHeap<InGameState>, EWorldService_InGameState);
    RegisterService(&CreateOnHeap<InGameView>, EWorldService_InGameView);
    RegisterService(&CreateOnHeap<MissionTextDisplay>, EWorldService_MissionTextDisplay);
    RegisterService(&CreateOnHeap<GameRandom>, EWorldService_GameRandom);
    StartSession();
    StartWorld();
    GameWorld* const world = GameWorld::Get();
    for (int step = 0; step < 3; ++step)
        world->Update();
    // The phase wraps round: it is 1 after Start, and three updates bring it back to 0.
    EXPECT_EQ(world->GetStepPhase(), 0u) << "Start left phase 1 and three steps followed";
    world->EndSession();
    EndAll();
    for (const int id : kWorldFrameServices)
        EXPECT_EQ(ServiceTable[id], nullptr) << "service " << id;
}

// Shows that no resource kind still points at an owner when the spooler is destroyed, including a
// vehicle owner bound after the session's start.
TEST_F(WorldFrameOrderTest, AfterTheTeardownNoServiceIsLeftAndNoKindHasAnOwner)
{
    // The spooler goes last of the kinds' users: it tells, as it goes, which kinds still had owners.
    static int s_ownedKinds = -1;
    struct CountingSpooler : SpoolableResourceManager
    {
        ~CountingSpooler() override
        {
            // A derived destructor runs before its base's, so the bindings can still be read here.
            // The count starts at -1 outside, so a spooler that was never destroyed cannot pass
            // for one with no owners.
            s_ownedKinds = 0;
            for (int kind = 0; kind < EResourceKind_Count; ++kind)
                s_ownedKinds += GetKindOwner(kind) != nullptr ? 1 : 0;
        }
    };
    RegisterService(&CreateOnHeap<CountingSpooler, SpoolableResourceManager>, EService_SpoolableResourceManager);
    StartSession();
    // The session's teardown deletes this object, so the pointer must not be used after EndAll.
    auto* const vehicles = new FrameVehicleSystem();
    ServiceTable[EService_VehicleSystem] = vehicles;
    // Bound by hand because this vehicle system did not exist when the session started. It gives
    // the teardown a binding to clear; if it stayed, the count would be 1.
    GetService<SpoolableResourceManager>(EService_SpoolableResourceManager)
        ->SetKindOwner(EResourceKind_Vehicle, vehicles->GetKindOwner());
    StartWorld();
    EndAll();
    EXPECT_EQ(s_ownedKinds, 0);
    for (const int id : kWorldFrameServices)
        EXPECT_EQ(ServiceTable[id], nullptr) << "service " << id;
}
