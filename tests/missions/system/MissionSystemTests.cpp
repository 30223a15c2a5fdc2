// The mission system's slots, activation and id operations, and the entity update lists.
#include "core/registry/ServiceTable.h"
#include "core/text/TextRef.h"
#include "world/seams/MissionProgressTree.h"
#include "missions/graph/MissionNodeList.h"
#include "missions/system/EntityUpdateLists.h"
#include "missions/system/MissionSystemService.h"
#include "tests/missions/files/MissionFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
/// Counts the tracker calls the system makes.
class CountingTracker : public MissionEntityTracker
{
public:
    // Counts every call whatever the flag says, so the tests can tell a real start from a refused
    // one by the change in the count.
    void OnMissionStarting(bool /*clearAreaObjects*/) override { ++m_starts; }
    int m_starts = 0;
};

/// A mission of nodes without a class (no node class exists in these tests) and two counters.
std::vector<uint8_t> MissionData(uint16_t id)
{
    MissionSpec spec;
    spec.m_id = id;
    spec.m_counters = {{7, 3}, {8, -2}};
    // Two node records, which is why a later test expects a node list of two positions although
    // neither gets a node.
    spec.m_nodes = {MissionRecordSpec{50, 0, 0, 0, {}}, MissionRecordSpec{0, 0, 1, 0, {}}};
    std::vector<uint8_t> data;
    std::string error;
    // A failed write marks the test as failed but does not stop it; the data is still returned and
    // the writer's error text goes into the report.
    EXPECT_TRUE(MissionFileWriter::Write(spec, data, error)) << error;
    return data;
}

class MissionSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tracker goes in before the system is built and comes out after the system is
        // destroyed, so it is installed for the system's whole life.
        MissionEntityTracker::Set(&m_tracker);
        m_system = std::make_unique<MissionSystemService>();
    }
    void TearDown() override
    {
        m_system.reset();
        // The installed pointer refers to a fixture member, so it has to be cleared before the
        // fixture itself goes.
        MissionEntityTracker::Set(nullptr);
    }
    // Plays the loader's part: takes a slot from the system, then attaches freshly written mission
    // data to it. Returns null when no slot is free, and the caller has to check for that where it
    // matters.
    MissionInstance* Deliver(uint16_t id)
    {
        auto* const mission = static_cast<MissionInstance*>(m_system->CreateChunkResource());
        if (mission == nullptr)
            return nullptr;
        // Attach gets a raw pointer into this buffer, so the bytes are kept in the fixture. When
        // m_data grows, the inner vectors are moved and their heap storage stays put, so pointers
        // given to earlier missions remain valid.
        m_data.push_back(MissionData(id));
        EXPECT_EQ(mission->Attach(m_data.back().data(), m_data.back().size()), EMissionFileFault_None);
        return mission;
    }

    CountingTracker m_tracker;
    std::unique_ptr<MissionSystemService> m_system;
    std::vector<std::vector<uint8_t>> m_data;
};
} // namespace

TEST_F(MissionSystemTest, MissionsWaitForActivateAllAndLaterOnesActivateAtOnce)
{
    MissionInstance* const first = Deliver(10);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(m_system->IsMissionActive(10));
    m_system->ActivateAll();
    EXPECT_TRUE(m_system->IsMissionActive(10));
    ASSERT_NE(first->Nodes().GetNodeList(), nullptr);
    EXPECT_EQ(first->Nodes().GetNodeList()->Count(), 2); // both positions, neither with a node
    EXPECT_NE(first->GetActiveNodes(), nullptr);
    // No second ActivateAll is needed: once it has run, a mission is active as soon as its data is
    // attached.
    Deliver(12);
    EXPECT_TRUE(m_system->IsMissionActive(12));
    EXPECT_EQ(m_system->FindActiveMission(12), m_system->GetActiveMission(1));
    EXPECT_EQ(m_system->GetMissionCount(), 2);
    m_system->DeactivateAll();
    EXPECT_FALSE(m_system->IsMissionActive(10));
    // Deactivation drops the node lists but not the slot, so the first pointer can still be used
    // here.
    EXPECT_EQ(first->Nodes().GetNodeList(), nullptr);
    EXPECT_EQ(first->GetActiveNodes(), nullptr);
}

TEST_F(MissionSystemTest, AReleasedMissionRunsOutItsStepAndItsSlotGoes)
{
    MissionInstance* const mission = Deliver(10);
    Deliver(11);
    m_system->ActivateAll();
    // The release is only noted at this point: the mission keeps its slot and stays active until
    // the next Update, which takes the count from 2 to 1.
    m_system->ReleaseChunkResource(mission);
    EXPECT_EQ(m_system->GetMissionCount(), 2);
    EXPECT_TRUE(m_system->IsMissionActive(10));
    m_system->Update();
    EXPECT_EQ(m_system->GetMissionCount(), 1);
    EXPECT_EQ(m_system->FindActiveMission(10), nullptr);
    EXPECT_NE(m_system->FindActiveMission(11), nullptr);
    // An interface no slot holds does nothing.
    MissionInstance stranger;
    m_system->ReleaseChunkResource(&stranger);
    m_system->ReleaseChunkResource(nullptr);
    // Since releases take effect in Update, the count is checked only after one more step;
    // otherwise a wrongly accepted release would go unseen.
    m_system->Update();
    EXPECT_EQ(m_system->GetMissionCount(), 1);
}

TEST_F(MissionSystemTest, IdOperationsFindOnlyLoadedMissions)
{
    Deliver(10);
    EXPECT_FALSE(m_system->ActivateMission(99));
    // Neither the delivery nor the refused id has started anything, so the next successful
    // activation brings the count to exactly 1.
    EXPECT_EQ(m_tracker.m_starts, 0);
    EXPECT_TRUE(m_system->ActivateMission(10));
    EXPECT_EQ(m_tracker.m_starts, 1);
    EXPECT_TRUE(m_system->IsMissionActive(10));

    // Deactivate, then activate: the lists are rebuilt and the counters start again from 0.
    MissionInstance* const mission = m_system->FindActiveMission(10);
    ASSERT_NE(mission, nullptr);
    // Any value other than 0 would do; it makes the reset on reactivation visible.
    mission->Counters().GetCounter(0).Set(41);
    ASSERT_EQ(mission->Counters().GetCounter(0).GetValue(), 41);
    m_system->DeactivateMission(10, false);
    EXPECT_FALSE(m_system->IsMissionActive(10));
    EXPECT_EQ(mission->Nodes().GetNodeList(), nullptr);
    EXPECT_TRUE(m_system->ReactivateMission(10, true, true));
    EXPECT_EQ(m_tracker.m_starts, 2);
    EXPECT_NE(mission->Nodes().GetNodeList(), nullptr);
    EXPECT_EQ(mission->Counters().GetCounter(0).GetValue(), 0);
    EXPECT_FALSE(m_system->ReactivateMission(99, true, true));
    EXPECT_EQ(m_tracker.m_starts, 2);
}

TEST_F(MissionSystemTest, AFifthMissionAndAFifthIdAreRefused)
{
    for (uint16_t id = 1; id <= 4; ++id)
    {
        ASSERT_NE(Deliver(id), nullptr);
        // Slots and ids are filled side by side but counted separately, so each limit of four is
        // checked on its own.
        m_system->AddEntity(id, ERequestMode_Pinned);
    }
    EXPECT_EQ(m_system->CreateChunkResource(), nullptr);
    EXPECT_EQ(m_system->GetMissionCount(), 4);
    m_system->AddEntity(5, ERequestMode_Pinned);
    EXPECT_EQ(m_system->GetIdCount(), 4);
    m_system->ReleaseSlot(2);
    ASSERT_EQ(m_system->GetIdCount(), 3);
    // Ids 1, 2, 3, 4 become 1, 3, 4: the later ids close the gap in order. Moving the last id into
    // the gap would give 4 here.
    EXPECT_EQ(m_system->GetId(1), 3);
}

namespace
{
// An entry that logs its name when updated and can change the lists from inside the pass that is
// calling it.
struct ListEntry : UpdateInterface
{
    ListEntry(EntityUpdateLists* lists, std::vector<int>* calls, int name)
        : m_lists(lists), m_calls(calls), m_name(name)
    {
    }
    EntityUpdateLists* m_lists = nullptr;
    std::vector<int>* m_calls = nullptr;
    int m_name = 0;
    UpdateInterface* m_remove = nullptr;
    UpdateInterface* m_add = nullptr;
    void Update() override
    {
        // Logged before any list change, so an entry that removes itself still shows up for this
        // pass.
        m_calls->push_back(m_name);
        if (m_remove != nullptr)
            m_lists->RemoveUpdate(m_remove);
        if (m_add != nullptr)
            m_lists->AddUpdate(m_add);
        // Each request acts once. Without the clearing, entry b would add d again on the second
        // pass.
        m_remove = nullptr;
        m_add = nullptr;
    }
};
} // namespace

TEST(EntityUpdateLists, RemovalsWaitForThePassAndAdditionsJoinIt)
{
    EntityUpdateLists lists;
    std::vector<int> calls;
    ListEntry a(&lists, &calls, 1), b(&lists, &calls, 2), c(&lists, &calls, 3), d(&lists, &calls, 4);
    a.m_remove = &a; // removes itself
    b.m_remove = &c; // removes a later entry
    b.m_add = &d;    // adds one
    lists.AddUpdate(&a);
    lists.AddUpdate(&b);
    lists.AddUpdate(&c);
    lists.UpdateAll();
    // Entry c still runs after b removed it, because removals wait for the end of the pass, while
    // d, added by b during the pass, is reached in the same one.
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 4}));
    calls.clear();
    lists.UpdateAll();
    // With a and c gone after the first pass, only b and d are left, in their old order.
    EXPECT_EQ(calls, (std::vector<int>{2, 4}));
    // Outside a pass, a removal acts at once.
    lists.RemoveUpdate(&b);
    EXPECT_EQ(lists.UpdateCount(), 1);
    // Entry d already holds one place, so kCapacity - 1 additions fill the list exactly. The same
    // pointer is added each time, as duplicates are accepted and each takes a place.
    for (int i = 1; i < EntityUpdateLists::kCapacity; ++i)
        EXPECT_TRUE(lists.AddUpdate(&a));
    EXPECT_FALSE(lists.AddUpdate(&a));
    EXPECT_EQ(lists.UpdateCount(), EntityUpdateLists::kCapacity);
}

TEST_F(MissionSystemTest, TheReceiverHandsOutSlotsAndTakesThemBackWithTheLoader)
{
    ChunkResource* const receiver = m_system->GetChunkReceiver();
    ASSERT_NE(receiver, nullptr);
    EXPECT_EQ(receiver->GetTag(), MissionFileLayout::kMissionTag);
    // One more than the four slots, so the last request has to come back null.
    ChunkInterface* chunks[5] = {};
    for (ChunkInterface*& chunk : chunks)
        chunk = receiver->GetChunkInterface();
    EXPECT_NE(chunks[3], nullptr);
    EXPECT_EQ(chunks[4], nullptr); // a fifth loader skips the receiver
    EXPECT_EQ(m_system->GetMissionCount(), 4);
    // The pointer is passed by reference and nulled by the call, but the slot itself is freed only
    // by the following Update, as with a released mission.
    receiver->OnLoaderDestroyed(chunks[1]);
    EXPECT_EQ(chunks[1], nullptr);
    m_system->Update();
    EXPECT_EQ(m_system->GetMissionCount(), 3);
}

namespace
{
/// A progress tree that logs the mission system's calls.
class LoggingTree final : public MissionProgressTree
{
public:
    // Keeps a reference to the caller's log, which therefore has to outlive the tree.
    explicit LoggingTree(std::vector<std::string>& log) : m_log(log) {}
    void OnMissionEnd(int32_t missionId) override { m_log.push_back("end " + std::to_string(missionId)); }
    void CloseMission(int32_t missionId) override { m_log.push_back("close " + std::to_string(missionId)); }

private:
    std::vector<std::string>& m_log;
};

// One end result with the tree calls it should cause, in order, and whether the mission is active
// after the step.
struct FinishCase
{
    int32_t m_result;
    std::vector<std::string> m_calls;
    bool m_activeAfter;
};

// Takes the system, tracker and Deliver from the plain fixture and adds GetParam for the cases.
class MissionFinishTest : public MissionSystemTest, public ::testing::WithParamInterface<FinishCase>
{
};
} // namespace

// A finished mission tells the progress tree it ended; a restart (result 1) runs again at once,
// any other result closes it and leaves it inactive.
TEST_P(MissionFinishTest, AFinishedMissionTellsTheTreeAndLeavesOrRunsAgain)
{
    std::vector<std::string> log;
    InstallMissionProgressTree(std::make_unique<LoggingTree>(log));
    MissionInstance* const mission = Deliver(10);
    ASSERT_NE(mission, nullptr);
    m_system->ActivateAll();
    ASSERT_TRUE(m_system->IsMissionActive(10));
    // The end is set on the mission directly; the system acts on it in the Update that follows,
    // where the tree calls are expected.
    mission->SetEnd(GetParam().m_result, TextRef(), 0.0f);
    m_system->Update();
    EXPECT_EQ(log, GetParam().m_calls);
    EXPECT_EQ(m_system->IsMissionActive(10), GetParam().m_activeAfter);
    EXPECT_TRUE(mission->IsLoaded()) << "the mission stays in its slot";
    // The tree refers to the local log, so it is uninstalled before the log goes out of scope.
    InstallMissionProgressTree(nullptr);
}

// Result 1 expects no close call and an active mission, while 2 and 3 expect the end call first,
// then the close, and an inactive mission.
INSTANTIATE_TEST_SUITE_P(Results, MissionFinishTest,
                         ::testing::Values(FinishCase{1, {"end 10"}, true},
                                           FinishCase{2, {"end 10", "close 10"}, false},
                                           FinishCase{3, {"end 10", "close 10"}, false}));
