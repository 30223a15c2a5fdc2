// Streaming areas: mission entities grouped so that they appear together once all are ready, the
// areas' registration with the viewer tracker, and how links join, merge and leave.
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/world/Spooling/SpoolTestSupport.h"
#include "world/Spooling/CityStreamer.h"
#include "world/Spooling/StreamViewer.h"
#include "world/StreamingArea.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
/// A mission entity whose readiness the test sets; it logs what the area does to it.
class AreaTestEntity final : public MissionEntityStreamingOps
{
public:
    // The name is kept by the entity, while the log belongs to the fixture and is shared by every
    // entity, so the order of its lines shows the order of calls across entities.
    AreaTestEntity(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(&log) {}
    bool IsStreamingReady() override { return m_ready; }
    void ActivateStreamed() override { m_log->push_back("activate " + m_name); }
    void DeactivateStreamed() override { m_log->push_back("deactivate " + m_name); }
    bool IsStreamingBusy() override { return m_busy; }
    StreamingAreaLink& GetStreamingAreaLink() override { return m_link; }

    std::string m_name;
    std::vector<std::string>* m_log;
    StreamingAreaLink m_link;
    // An entity starts out not ready, so an area that holds it cannot complete until the test sets
    // this flag.
    bool m_ready = false;
    bool m_busy = false;
};

/// Remembers the entities handed to it to try again.
class AreaTestTracker final : public MissionEntityTracker
{
public:
    // Only records the entity and never retries it, so after a failed attempt the test has to call
    // Complete itself.
    void AddPendingObject(MissionEntityStreamingOps* entity) override { m_pending.push_back(entity); }
    void RemoveObject(MissionEntityStreamingOps* entity) override { m_removed.push_back(entity); }
    std::vector<MissionEntityStreamingOps*> m_pending;
    std::vector<MissionEntityStreamingOps*> m_removed;
};

/// Pool 42 with room for three areas, a streamer with its tracker and one viewer at the origin.
class StreamingAreaFixture : public ::testing::Test
{
protected:
    StreamingAreaFixture()
    {
        // The pool is reserved only when it has no capacity yet, and m_pooled stays true only if
        // this fixture made the reservation. The destructor relies on it to release nothing but
        // its own reservation.
        m_pooled = ObjectPool::Table().Descriptor(EObjectPool_StreamingAreas).m_capacity == 0 &&
                   ObjectPool::Reserve(EObjectPool_StreamingAreas, 3) != nullptr;
        MissionEntityTracker::Set(&m_tracker);
        m_streamer->Setup("", nullptr, nullptr);
        m_viewer.AttachTo(m_streamer.get(), 0.0f, 0.0f, 40.0f, true);
    }
    ~StreamingAreaFixture() override
    {
        // Every link leaves its area while the streamer, the tracker and the pool are still there.
        // The loop also covers links without an area, such as one whose join was refused.
        for (auto& entity : m_entities)
            entity->m_link.Leave(false);
        // The viewer was attached to the streamer by raw pointer, so it is detached before the
        // streamer is destroyed.
        m_viewer.Detach();
        m_streamer.reset();
        MissionEntityTracker::Set(nullptr);
        if (m_pooled)
            ObjectPool::Release(EObjectPool_StreamingAreas);
    }
    AreaTestEntity& Entity(const char* name)
    {
        // Each entity is allocated on its own, so the references the tests hold, and the links
        // inside the entities, stay at the same address when the vector grows.
        m_entities.push_back(std::make_unique<AreaTestEntity>(name, m_log));
        return *m_entities.back();
    }
    int FreeAreas() const { return ObjectPool::FreeCount(EObjectPool_StreamingAreas); }

    // Declared first, so it is constructed before the other members and destroyed after them.
    ServiceRegistryScope m_registry;
    DevReportCapture m_reports;
    bool m_pooled = false;
    AreaTestTracker m_tracker;
    std::unique_ptr<CityStreamer> m_streamer = std::make_unique<CityStreamer>();
    StreamViewer m_viewer;
    std::vector<std::string> m_log;
    std::vector<std::unique_ptr<AreaTestEntity>> m_entities;
};
} // namespace

TEST_F(StreamingAreaFixture, NoMemberIsActivatedUntilTheLastIsReadyThenAllInListOrder)
{
    ASSERT_TRUE(m_pooled);
    AreaTestEntity& a = Entity("a");
    AreaTestEntity& b = Entity("b");
    AreaTestEntity& c = Entity("c");
    ASSERT_TRUE(a.m_link.CreateArea(&a, true, StreamingPlace{10.0f, 0, 10.0f, 0}, 1.0f));
    ASSERT_TRUE(b.m_link.JoinArea(&b, 0, a.m_link, nullptr, true));
    ASSERT_TRUE(c.m_link.JoinArea(&c, 0, a.m_link, nullptr, true));
    // Each joins before the link it joins: the order is b, c, a.
    StreamingAreaObject* area = a.m_link.GetArea();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->GetEntity(0), &b);
    EXPECT_EQ(area->GetEntity(1), &c);
    EXPECT_EQ(area->GetEntity(2), &a);
    EXPECT_TRUE(area->IsRegistered());
    a.m_ready = true;
    // One of three is ready. Completion is asked for through one link but depends on every member
    // of the area.
    EXPECT_FALSE(a.m_link.Complete());
    c.m_ready = true;
    EXPECT_FALSE(a.m_link.Complete());
    EXPECT_TRUE(m_log.empty());
    EXPECT_TRUE(area->IsWaiting());
    b.m_ready = true;
    EXPECT_TRUE(a.m_link.Complete());
    // The order is that of the list, b, c, a, and not the order in which the entities became
    // ready, which was a, c, b.
    EXPECT_EQ(m_log, (std::vector<std::string>{"activate b", "activate c", "activate a"}));
    EXPECT_FALSE(area->IsRegistered()) << "a completed area without a spawner is no area of interest";
}

TEST_F(StreamingAreaFixture, AMemberJoiningACompleteAreaIsActivatedOnceItIsReady)
{
    AreaTestEntity& car = Entity("car");
    AreaTestEntity& driver = Entity("driver");
    AreaTestEntity& passenger = Entity("passenger");
    // Set before the area is made, so that creating it close to the viewer completes it without a
    // call to Complete.
    car.m_ready = true;
    ASSERT_TRUE(car.m_link.CreateArea(&car, true, StreamingPlace{10.0f, 0, 10.0f, 0}, 1.0f));
    StreamingAreaObject* const area = car.m_link.GetArea();
    ASSERT_TRUE(area->IsReady());
    // Ready as it joins: activated at once, the others left as they are.
    passenger.m_ready = true;
    ASSERT_TRUE(passenger.m_link.JoinArea(&passenger, 0, car.m_link, nullptr, false));
    EXPECT_EQ(m_log, (std::vector<std::string>{"activate car", "activate passenger"}));
    EXPECT_TRUE(area->IsReady());
    // Not ready yet: the area waits for it, handed to the tracker, and activates it once it is.
    m_tracker.m_pending.clear();
    // A completed area goes back to waiting when a member that is not ready joins. The pending
    // list was cleared just before, so the count below belongs to this join alone.
    ASSERT_TRUE(driver.m_link.JoinArea(&driver, 0, car.m_link, nullptr, false));
    EXPECT_FALSE(area->IsReady());
    ASSERT_EQ(m_tracker.m_pending.size(), 1u) << "the waiting area is handed to the tracker";
    // Compares the area and not the entity, so it does not matter which member stands for the area
    // in the tracker.
    EXPECT_EQ(m_tracker.m_pending[0]->GetStreamingAreaLink().GetArea(), area);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "activate driver"), 0);
    driver.m_ready = true;
    EXPECT_TRUE(driver.m_link.Complete());
    // Only the presence of the line is checked, so whatever else the second completion logs does
    // not matter here.
    EXPECT_NE(std::find(m_log.begin(), m_log.end(), "activate driver"), m_log.end());
}

TEST_F(StreamingAreaFixture, AnAreaNearAViewerIsTriedAtOnceAndAFailureIsHandedToTheTracker)
{
    AreaTestEntity& near = Entity("near");
    AreaTestEntity& far = Entity("far");
    ASSERT_TRUE(near.m_link.CreateArea(&near, true, StreamingPlace{50.0f, 0, 0.0f, 0}, 1.0f));
    // The entity is not ready, so the attempt made inside CreateArea fails. Comparing the whole
    // list also proves that it was handed over exactly once.
    EXPECT_EQ(m_tracker.m_pending, (std::vector<MissionEntityStreamingOps*>{&near}));
    ASSERT_TRUE(far.m_link.CreateArea(&far, true, StreamingPlace{5000.0f, 0, 0.0f, 0}, 1.0f));
    EXPECT_EQ(m_tracker.m_pending.size(), 1u) << "far from every viewer: not tried yet";
    // An area that has not been tried is not waiting either: waiting begins with a failed attempt.
    EXPECT_FALSE(far.m_link.GetArea()->IsWaiting());
}

TEST_F(StreamingAreaFixture, AnUnregisteredAreaIsUsableAtOnceAndRegistersOnlyWhenRetargeted)
{
    AreaTestEntity& e = Entity("e");
    e.m_ready = true;
    // The second argument is false here, which keeps the area away from the viewer tracker. It
    // then has no viewer to wait for and completes inside the call, although it lies 5000 units
    // out on both axes.
    ASSERT_TRUE(e.m_link.CreateArea(&e, false, StreamingPlace{5000.0f, 0, 5000.0f, 0}, 1.0f));
    StreamingAreaObject* area = e.m_link.GetArea();
    EXPECT_TRUE(area->IsReady()) << "completed at once, far from any viewer";
    EXPECT_EQ(m_log, (std::vector<std::string>{"activate e"}));
    EXPECT_EQ(area->GetSpawner(), &e);
    EXPECT_FALSE(area->IsRegistered());
    EXPECT_EQ(m_streamer->GetTracker()->AreaCount(), 0u);
    // Retargeting puts the completed area into the tracker, whose count goes from 0 to 1.
    e.m_link.Retarget(&e);
    EXPECT_TRUE(area->IsRegistered());
    EXPECT_EQ(m_streamer->GetTracker()->AreaCount(), 1u);
}

TEST_F(StreamingAreaFixture, MergingDeletesTheEmptiedAreaAndANinthLinkIsRefused)
{
    std::vector<AreaTestEntity*> first;
    std::vector<AreaTestEntity*> second;
    // The temporary string lives until the end of the statement, and the entity copies the name,
    // so passing c_str() is enough.
    for (int i = 0; i < 5; ++i)
        first.push_back(&Entity(("f" + std::to_string(i)).c_str()));
    for (int i = 0; i < 4; ++i)
        second.push_back(&Entity(("s" + std::to_string(i)).c_str()));
    // The counts are compared with this starting value, so they do not depend on how large the
    // pool is.
    const int freeBefore = FreeAreas();
    ASSERT_TRUE(first[0]->m_link.CreateArea(first[0], true, StreamingPlace{4000.0f, 0, 0.0f, 0}, 1.0f));
    for (int i = 1; i < 5; ++i)
        ASSERT_TRUE(first[i]->m_link.JoinArea(first[i], 0, first[0]->m_link, nullptr, true));
    ASSERT_TRUE(second[0]->m_link.CreateArea(second[0], true, StreamingPlace{4000.0f, 0, 0.0f, 0}, 1.0f));
    for (int i = 1; i < 4; ++i)
        ASSERT_TRUE(second[i]->m_link.JoinArea(second[i], 0, second[0]->m_link, nullptr, true));
    EXPECT_EQ(FreeAreas(), freeBefore - 2);
    StreamingAreaObject* kept = first[0]->m_link.GetArea();
    StreamingAreaObject* emptied = second[0]->m_link.GetArea();
    // Nine would not fit: both areas stay as they were.
    EXPECT_FALSE(first[0]->m_link.MoveLinksAndDelete(second[0]->m_link));
    EXPECT_EQ(kept->LinkCount(), 5u);
    EXPECT_EQ(emptied->LinkCount(), 4u);
    // With one link gone the sum is 5 + 3 = 8, which just fits.
    second[3]->m_link.Leave(false);
    // From here on the emptied area is back in the pool and its pointer must not be used, so the
    // checks below go through the links and the kept area.
    EXPECT_TRUE(first[0]->m_link.MoveLinksAndDelete(second[0]->m_link));
    EXPECT_EQ(kept->LinkCount(), 8u);
    EXPECT_EQ(FreeAreas(), freeBefore - 1) << "the emptied area went back to the pool";
    EXPECT_EQ(second[0]->m_link.GetArea(), kept);
    AreaTestEntity& ninth = Entity("ninth");
    EXPECT_FALSE(ninth.m_link.JoinArea(&ninth, 0, first[0]->m_link, nullptr, true));
    EXPECT_EQ(kept->LinkCount(), 8u);
    // A refused join leaves the link without an area and the full area unchanged.
    EXPECT_EQ(ninth.m_link.GetArea(), nullptr);
}

TEST_F(StreamingAreaFixture, WithThePoolEmptyNoAreaIsMadeAndTheLastLeaveFreesItsArea)
{
    AreaTestEntity& a = Entity("a");
    AreaTestEntity& b = Entity("b");
    AreaTestEntity& c = Entity("c");
    AreaTestEntity& d = Entity("d");
    const StreamingPlace place{4000.0f, 0, 0.0f, 0};
    ASSERT_TRUE(a.m_link.CreateArea(&a, true, place, 1.0f));
    ASSERT_TRUE(b.m_link.CreateArea(&b, true, place, 1.0f));
    ASSERT_TRUE(c.m_link.CreateArea(&c, true, place, 1.0f));
    // Three areas for three slots: the next creation has nothing left to take.
    EXPECT_EQ(FreeAreas(), 0);
    EXPECT_FALSE(d.m_link.CreateArea(&d, true, place, 1.0f));
    EXPECT_EQ(d.m_link.GetArea(), nullptr);
    // c is the only member of its area, so its leaving empties the area and returns the slot, and
    // the free count goes from 0 to 1.
    c.m_link.Leave(false);
    EXPECT_EQ(FreeAreas(), 1);
    // The same link that was refused before succeeds now, so a failed creation does not spoil it
    // for later use.
    EXPECT_TRUE(d.m_link.CreateArea(&d, true, place, 1.0f));
}

TEST_F(StreamingAreaFixture, AReadyAreaIsReleasedOnlyWithForceAndNotWhileAnEntityIsBusy)
{
    AreaTestEntity& a = Entity("a");
    a.m_ready = true;
    ASSERT_TRUE(a.m_link.CreateArea(&a, true, StreamingPlace{0.0f, 0, 0.0f, 0}, 1.0f));
    ASSERT_TRUE(a.m_link.GetArea()->IsReady());
    // The link's answer covers more than the area's own waiting state: it is true for this
    // completed area as well, because without force the area is not let go.
    EXPECT_TRUE(a.m_link.IsWaiting(false));
    a.m_busy = true;
    // Force does not override a busy entity.
    EXPECT_TRUE(a.m_link.IsWaiting(true));
    a.m_busy = false;
    // False means that the area was released. The call therefore has an effect, seen in the next
    // check: the entity is taken out of the tracker, once over all three calls.
    EXPECT_FALSE(a.m_link.IsWaiting(true));
    EXPECT_EQ(m_tracker.m_removed, (std::vector<MissionEntityStreamingOps*>{&a}));
    a.m_link.Leave(false);
    EXPECT_EQ(m_log.back(), "deactivate a") << "leaving a ready area deactivates the entity";
}
