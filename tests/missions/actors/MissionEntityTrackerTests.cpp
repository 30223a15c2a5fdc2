// The mission entity tracker: pending instances asked every step until their world objects exist,
// held objects disposed of at a mission's start unless in use, the area objects it watches, and the
// held vehicle model let go once the player is more than 70 m away.
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceTable.h"
#include "missions/actors/CharacterActor.h"
#include "missions/actors/MissionEntityTrackerService.h"
#include "tests/missions/actors/ActorFixtures.h"
#include "world/GameWorld.h"
#include "world/StreamingArea.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
/// A world object as the tracker sees it; as the real ones, it leaves the tracker as it goes.
class TrackedObject final : public MissionEntityStreamingOps
{
public:
    // The global tracker is used here, so an object has to go before the fixture unsets it.
    // Objects local to a test do, as they are destroyed before TearDown runs.
    ~TrackedObject() override
    {
        MissionEntityTracker::Get().RemoveObject(this);
        if (m_link.GetArea() != nullptr)
            m_link.Leave(false);
    }
    bool IsStreamingReady() override { return true; }
    void ActivateStreamed() override {}
    void DeactivateStreamed() override {}
    bool IsStreamingBusy() override { return m_inUse; }
    StreamingAreaLink& GetStreamingAreaLink() override { return m_link; }
    bool IsTrackedInWorld() const override { return m_inWorld; }
    int32_t GetTrackedMissionId() const override { return m_missionId; }
    bool GetTrackedPosition(float& x, float& y, float& z) const override
    {
        x = m_position.x;
        y = m_position.y;
        z = m_position.z;
        return true;
    }
    // Only counts: the object is a member of its instance and must stay readable for the checks
    // that follow a disposal.
    void DisposeTracked() override { ++m_disposals; }

    StreamingAreaLink m_link;
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_inUse = false;
    bool m_inWorld = false;
    int32_t m_missionId = -1;
    int m_disposals = 0;
};

/// An instance whose world object exists from its `ready`-th asking on.
class SlowInstance final : public EntityInstance
{
public:
    explicit SlowInstance(int ready) : m_ready(ready) {}
    // The count goes up before the comparison, so with m_ready at 3 the askings numbered 1 and 2
    // return null and the third returns the object.
    void* CreateWorldObject() override { return ++m_asked >= m_ready ? &m_object : nullptr; }
    // Looking does not count as asking; it stays null until CreateWorldObject has been called
    // often enough.
    MissionEntityStreamingOps* GetTrackedObject() override { return m_asked >= m_ready ? &m_object : nullptr; }
    uint32_t GetTypeId() const override { return 0; }

    int m_ready;
    int m_asked = 0;
    TrackedObject m_object;
};

class StandingPlayer final : public PlayerObject
{
public:
    void GetPosition(Vector4& out) const override { out = m_position; }
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
};

class MissionEntityTrackerTest : public ActorMissionTest
{
protected:
    void SetUp() override
    {
        ActorMissionTest::SetUp();
        // Missions activated by a test put their instances into this tracker through the global
        // pointer, without the test adding them.
        MissionEntityTracker::Set(&m_tracker);
    }
    void TearDown() override
    {
        // The tracker lets go of what it holds while the mission's objects still exist; the base
        // tears down afterwards.
        m_tracker.ReleaseAll();
        MissionEntityTracker::Set(nullptr);
        ActorMissionTest::TearDown();
    }
    /// The instance's object, made and held by the tracker.
    TrackedObject& Hold(SlowInstance& instance)
    {
        // Fits only an instance that is ready at its first asking, since one step asks once. The
        // step also carries out whatever else the tracker has queued.
        m_tracker.AddPendingInstance(&instance, false);
        m_tracker.Update();
        return instance.m_object;
    }

    MissionEntityTrackerService m_tracker;
};
} // namespace

TEST_F(MissionEntityTrackerTest, APendingInstanceIsAskedEveryStepUntilItsObjectExists)
{
    SlowInstance slow(3);
    // The true makes this a blocking wait, which lasts until the third step makes the object.
    m_tracker.AddPendingInstance(&slow, true);
    EXPECT_TRUE(m_tracker.HasBlockingPending());
    for (int step = 1; step <= 2; ++step)
    {
        m_tracker.Update();
        EXPECT_EQ(slow.m_asked, step);
        EXPECT_EQ(m_tracker.PendingCount(), 1u) << "step " << step;
        EXPECT_EQ(m_tracker.HeldCount(), 0u);
    }
    // The third asking succeeds, and the instance moves from pending to held within this same
    // step.
    m_tracker.Update();
    EXPECT_EQ(m_tracker.PendingCount(), 0u);
    EXPECT_FALSE(m_tracker.HasBlockingPending());
    EXPECT_TRUE(m_tracker.IsHeld(&slow.m_object));
    m_tracker.Update();
    EXPECT_EQ(slow.m_asked, 3) << "a held instance is not asked again";

    // An instance that goes while pending is never asked.
    SlowInstance gone(1);
    m_tracker.AddPendingInstance(&gone, false);
    // The tracker keeps a plain pointer, so an instance that goes while it waits has to be
    // withdrawn first.
    m_tracker.RemovePendingInstance(&gone);
    m_tracker.Update();
    EXPECT_EQ(gone.m_asked, 0);
}

TEST_F(MissionEntityTrackerTest, TheDriverIsMadeTheStepAfterTheCarItSitsIn)
{
    // The driver is listed before its car: the first step makes only the car.
    MissionInstance* const mission = ActivateActors(
        {CharacterRecord(88, {ActorProperty("Initial Vehicle", 1),
                              Property("Initial Vehicle Seat", EPropertyType_Enum, ValueBytes<int32_t>(1))}),
         VehicleRecord(12)});
    ASSERT_NE(mission, nullptr);
    auto* const driver = InstanceOf<CharacterInstance>(*mission, 0);
    auto* const car = InstanceOf<VehicleInstance>(*mission, 1);
    // Activation alone has queued both; no step has run yet.
    EXPECT_EQ(m_tracker.PendingCount(), 2u);
    // The driver is asked first, finds his car without a world object and stays pending; then the
    // car is made. Listing them in this order costs one step and does not block either of them.
    m_tracker.Update();
    EXPECT_EQ(m_tracker.PendingCount(), 1u);
    ASSERT_NE(car->GetTrackedObject(), nullptr);
    EXPECT_TRUE(m_tracker.IsHeld(car->GetTrackedObject()));
    EXPECT_EQ(driver->GetTrackedObject(), nullptr);
    m_tracker.Update();
    EXPECT_EQ(m_tracker.PendingCount(), 0u);
    ASSERT_NE(driver->GetTrackedObject(), nullptr);
    EXPECT_TRUE(m_tracker.IsHeld(driver->GetTrackedObject()));

    // The objects go with their mission and leave the tracker's lists.
    mission->Deactivate(false);
    EXPECT_EQ(m_tracker.HeldCount(), 0u);
    EXPECT_EQ(m_tracker.PendingCount(), 0u);
}

TEST_F(MissionEntityTrackerTest, AHeldObjectInUseSurvivesAMissionsStart)
{
    SlowInstance idle(1);
    SlowInstance busy(1);
    SlowInstance waiting(1);
    TrackedObject& idleObject = Hold(idle);
    TrackedObject& busyObject = Hold(busy);
    busyObject.m_inUse = true;
    // In the world without an area: it waits for one, so it stays.
    TrackedObject& waitingObject = Hold(waiting);
    waitingObject.m_inWorld = true;
    ASSERT_EQ(m_tracker.HeldCount(), 3u);

    // Of the three only the idle object qualifies: one is in use and one waits for an area. It is
    // merely queued here, and the disposal happens in the next step, so a second start before that
    // must not queue it twice.
    m_tracker.OnMissionStarting(false);
    EXPECT_EQ(m_tracker.DeleteCount(), 1u);
    m_tracker.OnMissionStarting(false);
    EXPECT_EQ(m_tracker.DeleteCount(), 1u) << "queued once";
    m_tracker.Update();
    EXPECT_EQ(idleObject.m_disposals, 1);
    EXPECT_FALSE(m_tracker.IsHeld(&idleObject));
    EXPECT_EQ(busyObject.m_disposals, 0);
    EXPECT_TRUE(m_tracker.IsHeld(&busyObject));
    EXPECT_EQ(waitingObject.m_disposals, 0);
    EXPECT_TRUE(m_tracker.IsHeld(&waitingObject));

    // The end of the session disposes of everything held.
    m_tracker.ReleaseAll();
    EXPECT_EQ(busyObject.m_disposals, 1);
    EXPECT_EQ(waitingObject.m_disposals, 1);
    EXPECT_EQ(m_tracker.HeldCount(), 0u);
}

/// Another mission starting (or being retried) leaves the objects of the missions still running
/// alone (free roam's vehicles beside Delivery); those of a mission that no longer runs go.
TEST_F(MissionEntityTrackerTest, AMissionsStartLeavesTheObjectsOfRunningMissions)
{
    MissionInstance* const freeRoam = ActivateActors({});
    ASSERT_NE(freeRoam, nullptr);
    // The tracker needs the mission system in this slot to learn whether an object's mission is
    // still running.
    ServiceTable[EWorldService_MissionSystem] = static_cast<MissionSystem*>(m_system.get());
    SlowInstance running(1);
    SlowInstance leftBehind(1);
    TrackedObject& runningObject = Hold(running);
    runningObject.m_missionId = int32_t(freeRoam->GetCurrentMissionId());
    TrackedObject& leftObject = Hold(leftBehind);
    // One past free roam's id names a mission that does not run. The two objects are otherwise
    // alike, both idle and out of the world, so the mission id alone decides.
    leftObject.m_missionId = int32_t(freeRoam->GetCurrentMissionId()) + 1;
    ASSERT_TRUE(m_system->IsMissionActive(runningObject.m_missionId));

    m_tracker.OnMissionStarting(false);
    m_tracker.Update();
    EXPECT_EQ(runningObject.m_disposals, 0);
    EXPECT_TRUE(m_tracker.IsHeld(&runningObject));
    EXPECT_EQ(leftObject.m_disposals, 1);
    ServiceTable[EWorldService_MissionSystem] = nullptr;
}

TEST_F(MissionEntityTrackerTest, AreaObjectsAreWatchedUntilTheyLeaveTheWorldOrTheirMissionGoes)
{
    TrackedObject mine;
    mine.m_inWorld = true;
    mine.m_missionId = 20;
    TrackedObject nobodys;
    nobodys.m_inWorld = true;
    TrackedObject others;
    others.m_inWorld = true;
    others.m_missionId = 21;
    // Left at its defaults it is out of the world: adding it is accepted, and the first step drops
    // it.
    TrackedObject gone;
    // Five adds of four objects give 4, as one is passed twice. The step leaves 3, removing
    // mission 20 takes its own object and the one with id -1 and leaves 1, and the last is removed
    // by pointer.
    for (TrackedObject* object : {&mine, &nobodys, &others, &gone, &mine})
        m_tracker.AddPendingObject(object);
    EXPECT_EQ(m_tracker.AreaObjectCount(), 4u) << "each once";
    m_tracker.Update();
    EXPECT_EQ(m_tracker.AreaObjectCount(), 3u) << "the one out of the world is dropped";
    m_tracker.RemoveMissionAreaObjects(20);
    EXPECT_EQ(m_tracker.AreaObjectCount(), 1u) << "mission 20's and those of no mission go";
    m_tracker.RemoveObject(&others);
    EXPECT_EQ(m_tracker.AreaObjectCount(), 0u);

    m_tracker.AddPendingObject(&mine);
    // The argument decides what happens to the watched objects: with false the list is kept, with
    // true it is emptied.
    m_tracker.OnMissionStarting(false);
    EXPECT_EQ(m_tracker.AreaObjectCount(), 1u);
    m_tracker.OnMissionStarting(true);
    EXPECT_EQ(m_tracker.AreaObjectCount(), 0u);
}

TEST_F(MissionEntityTrackerTest, TheHeldVehicleModelIsLetGoOnlyBeyondSeventyMetres)
{
    struct Case
    {
        float m_distance;
        bool m_released;
    };
    for (const Case& c : {Case{69.9f, false}, Case{70.0f, false}, Case{70.01f, true}})
    {
        GameWorld world;
        StandingPlayer player;
        // The player is moved from the model's place along z only, so the distance is the case's
        // number itself. -400 + 70 = -330 lies exactly on the limit, where the model is still
        // kept.
        player.m_position = Vector4{10.0f, 0.5f, -400.0f + c.m_distance, 1.0f};
        world.SetPlayer(&player);
        ServiceTable[EWorldService_GameWorld] = &world;
        m_tracker.RequestHeldVehicleModel(12);
        m_tracker.SetHeldVehicleModel(12, Vector4{10.0f, 0.5f, -400.0f, 1.0f});
        // Setting the model after requesting it adds no second request, so one release is enough
        // to give it back.
        EXPECT_EQ(Requests(EResourceKind_Vehicle, 12), 1);
        m_tracker.Update();
        EXPECT_EQ(m_tracker.GetHeldVehicleModel(), c.m_released ? -1 : 12) << c.m_distance;
        EXPECT_EQ(Requests(EResourceKind_Vehicle, 12), c.m_released ? 0 : 1) << c.m_distance;
        // After a release by distance nothing is held and the count has to stay at 0; in the other
        // cases this gives the request back, so the next case starts from zero.
        m_tracker.ReleaseHeldVehicleModel();
        EXPECT_EQ(Requests(EResourceKind_Vehicle, 12), 0);
        ServiceTable[EWorldService_GameWorld] = nullptr;
        world.ClearPlayer();
    }
}

TEST_F(MissionEntityTrackerTest, HeldObjectsNearAPointGoThroughTheirAreasUnlessInUse)
{
    // The mission system's pools hold the areas while it runs; without it the test reserves them.
    const bool reserved = ObjectPool::Table().Descriptor(EObjectPool_StreamingAreas).m_capacity == 0 &&
                          ObjectPool::Reserve(EObjectPool_StreamingAreas, 8) != nullptr;
    // One area for each of the five cases; the object out of the world gets none.
    ASSERT_GE(ObjectPool::FreeCount(EObjectPool_StreamingAreas), 5);
    const Vector4 point{100.0f, 2.0f, 50.0f, 1.0f};
    struct Case
    {
        const char* m_what;
        Vector4 m_position;
        bool m_inUse;
        bool m_disposed;
    };
    // Measured from the point, "near" is 8 and 5 away, and 64 + 25 = 89 is below 100, while
    // "outside" is 10 away and reaches 100 exactly. In height, 5.1 is 3.1 above and outside a band
    // of 3, and -0.9 is 2.9 below and inside it.
    const Case cases[] = {
        {"near", {108.0f, 2.0f, 55.0f, 1.0f}, false, true},
        {"near and in use", {101.0f, 2.0f, 50.0f, 1.0f}, true, false},
        {"outside the radius", {110.0f, 2.0f, 50.0f, 1.0f}, false, false},
        {"above the band", {100.0f, 5.1f, 50.0f, 1.0f}, false, false},
        {"within the band", {100.0f, -0.9f, 50.0f, 1.0f}, false, true},
    };
    std::vector<std::unique_ptr<SlowInstance>> instances;
    for (const Case& c : cases)
    {
        // Each instance is allocated on its own because the tracker keeps pointers to it and its
        // object, which must not move as the vector grows.
        instances.push_back(std::make_unique<SlowInstance>(1));
        TrackedObject& object = Hold(*instances.back());
        object.m_position = c.m_position;
        object.m_inWorld = true;
        object.m_inUse = c.m_inUse;
        // An area of its own, complete at once.
        ASSERT_TRUE(object.m_link.CreateArea(&object, false, StreamingPlace{c.m_position.x, 0, c.m_position.z, 0},
                                             1.0f));
    }
    // Out of the world, it goes wherever it is.
    instances.push_back(std::make_unique<SlowInstance>(1));
    TrackedObject& away = Hold(*instances.back());
    away.m_position = Vector4{900.0f, 0.0f, 900.0f, 1.0f};

    // The 100 is the square of the radius, so the reach is 10 and not 100; the 3 is a plain height
    // difference, up or down. The objects are disposed of in the step that follows.
    m_tracker.DisposeHeldObjectsNear(point, 100.0f, 3.0f);
    m_tracker.Update();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        TrackedObject& object = instances[i]->m_object;
        EXPECT_EQ(object.m_disposals, cases[i].m_disposed ? 1 : 0) << cases[i].m_what;
        EXPECT_EQ(m_tracker.IsHeld(&object), !cases[i].m_disposed) << cases[i].m_what;
    }
    EXPECT_EQ(away.m_disposals, 1);
    // The objects leave their areas as they are destroyed, so they must go while the pool that
    // holds the areas still exists.
    instances.clear();
    // Released only if this test reserved it; otherwise the pool belongs to the mission system.
    if (reserved)
        ObjectPool::Release(EObjectPool_StreamingAreas);
}

TEST_F(MissionEntityTrackerTest, DeactivatingAMissionLeavesNothingInTheWaitingList)
{
    // A car and a character whose world objects are not made yet: both wait in the list.
    MissionInstance* const mission = ActivateActors({VehicleRecord(12, {FlagsProperty(1)}), CharacterRecord(88)});
    ASSERT_NE(mission, nullptr);
    EXPECT_EQ(m_tracker.PendingCount(), 2u);
    EXPECT_TRUE(m_tracker.HasBlockingPending()) << "the car activates on creation";
    m_system->DeactivateMission(20, false);
    EXPECT_EQ(m_tracker.PendingCount(), 0u);
    EXPECT_FALSE(m_tracker.HasBlockingPending());
    // An instance still listed would be asked for its object here, after its mission had gone.
    m_tracker.Update();
    EXPECT_EQ(m_tracker.HeldCount(), 0u) << "nothing was asked for its object";
}
