// The profile control node on a profile that keeps what it is given: money summed wide and brought
// into the profile's range, level switches only to levels of the list and not once the story is
// complete, the grades, the records of races (best lap) and of clock-timed missions (time left),
// the autosaves, and the game's completion on the real progress tree: the tree returns to free roam
// once the update that completed the game is over, so that the mission it releases is not the one
// whose nodes are being walked.
#include "core/time/EventDispatcher.h"
#include "missions/nodes/presentation/PlayerProfileControlNode.h"
#include "missions/progress/MissionProgressTreeService.h"
#include "tests/missions/nodes/hud/HudNodeFixtures.h"
#include "tests/support/world/TestLevelList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kMaxMoney = 999999;

/// A profile that stores what it is given, its money within 0..999999 as the player's profile keeps it.
class KeepingProfile final : public MissionProfileAccess
{
public:
    bool StartAutosaveWithNotice() override
    {
        ++m_autosaves;
        return true;
    }
    int32_t GetMoney() const override { return m_money; }
    void SetMoney(int32_t amount) override { m_money = std::clamp(amount, 0, kMaxMoney); }
    bool IsStoryComplete() const override { return m_complete; }
    void SetStoryFlag() override { m_complete = true; }
    void SetLevelIndex(int32_t index) override { m_level = index; }
    int32_t GetMissionGrade(int32_t id) const override { return Find(m_grades, id); }
    void SetMissionGrade(int32_t id, int32_t grade) override { m_grades[id] = grade & 3; }
    bool GetMissionRecord(int32_t id, uint32_t& record) const override
    {
        record = RecordOf(id);
        return m_records.count(id) != 0;
    }
    /// The stored record, 0 for none.
    uint32_t RecordOf(int32_t id) const { return uint32_t(Find(m_records, id)); }
    void SetMissionRecord(int32_t id, uint32_t record) override { m_records[id] = int64_t(record); }
    int32_t GetExtraMissionGrade(int32_t id) const override { return Find(m_extraGrades, id); }
    void SetExtraMissionGrade(int32_t id, int32_t grade) override { m_extraGrades[id] = grade & 3; }

    template <typename T>
    static T Find(const std::map<int32_t, T>& values, int32_t id)
    {
        const auto found = values.find(id);
        return found != values.end() ? found->second : T{};
    }

    int32_t m_money = 0;
    bool m_complete = false;
    int32_t m_level = -1;
    int32_t m_autosaves = 0;
    std::map<int32_t, int32_t> m_grades;
    std::map<int32_t, int64_t> m_records;
    std::map<int32_t, int32_t> m_extraGrades;
};

class EventNames final : public EventListener
{
public:
    void OnEvent(const char* name, const char* /*argument*/) override { m_names.emplace_back(name); }
    std::vector<std::string> m_names;
};

class ProfileNodeTest : public HudNodeTest
{
protected:
    void SetUp() override
    {
        HudNodeTest::SetUp();
        MissionProfileAccess::Install(&m_profile);
        ServiceTable[EService_EventDispatcher] = &m_events;
        m_events.Subscribe(&m_eventNames);
        ASSERT_TRUE(LoadTestLevels(2, 0));
    }
    void TearDown() override
    {
        HudNodeTest::TearDown();
        LevelData::Get().Reset();
        ServiceTable[EService_EventDispatcher] = nullptr;
        MissionProfileAccess::Install(nullptr);
    }
    static MissionRecordSpec ProfileNode(int32_t activity, int32_t value)
    {
        return LogicNode("MNTYPE_PLAYER_PROFILE_CONTROL", {LogicEnum("Activity", activity), LogicInteger("Value", value)});
    }
    /// A mission of the id with the nodes.
    MissionInstance* BuildMission(uint16_t id, std::vector<MissionRecordSpec> nodes)
    {
        MissionSpec spec;
        spec.m_id = id;
        spec.m_nodes.push_back(LogicNode("MNTYPE_COMMENT"));
        for (MissionRecordSpec& node : nodes)
            spec.m_nodes.push_back(std::move(node));
        m_mission = Activate(spec);
        return m_mission;
    }

    KeepingProfile m_profile;
    EventDispatcher m_events;
    EventNames m_eventNames;
};

// ---- The acceptance table -----------------------------------------------------------------------

/// One case: the profile's money and completion, one node, and what the profile holds afterwards.
struct ProfileCase
{
    const char* m_name;
    int32_t m_money;
    bool m_complete;
    int32_t m_activity;
    int32_t m_value;
    int32_t m_moneyAfter;
    int32_t m_levelAfter;
    int32_t m_autosaves;
    std::vector<std::string> m_events;
};

class ProfileControlTable : public ProfileNodeTest, public ::testing::WithParamInterface<ProfileCase>
{
};

TEST_P(ProfileControlTable, TheProfileHoldsTheChange)
{
    const ProfileCase& row = GetParam();
    m_profile.m_money = row.m_money;
    m_profile.m_complete = row.m_complete;
    Run({ProfileNode(row.m_activity, row.m_value)});
    EXPECT_EQ(m_profile.m_money, row.m_moneyAfter);
    EXPECT_EQ(m_profile.m_level, row.m_levelAfter);
    EXPECT_EQ(m_profile.m_autosaves, row.m_autosaves);
    EXPECT_EQ(m_eventNames.m_names, row.m_events);
    EXPECT_FALSE(Node(0)->IsRegistered());
}

constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();

INSTANTIATE_TEST_SUITE_P(
    Activities, ProfileControlTable,
    ::testing::Values(ProfileCase{"AddTwoMillionStopsAtTheMost", 0, false, 1, 2000000, kMaxMoney, -1, 0, {}},
                      ProfileCase{"AddToFullMoneyDoesNotOverflow", kMaxMoney, false, 1, kMost, kMaxMoney, -1, 0, {}},
                      ProfileCase{"AddTheLeastDoesNotOverflow", 100, false, 1, kLeast, 0, -1, 0, {}},
                      ProfileCase{"TakeMoney", 500, false, 2, 200, 300, -1, 0, {}},
                      ProfileCase{"TakeTheLeastDoesNotOverflow", 100, false, 2, kLeast, kMaxMoney, -1, 0, {}},
                      ProfileCase{"SwitchToLevelZeroEmptiesTheMoney", 700, false, 3, 0, 0, 0, 1, {"levelswitch_0"}},
                      ProfileCase{"SwitchToLevelOneKeepsTheMoney", 700, false, 3, 1, 700, 1, 1, {"levelswitch_1"}},
                      ProfileCase{"SwitchToNoLevelChangesNothing", 700, false, 3, 2, 700, -1, 0, {}},
                      ProfileCase{"SwitchToANegativeLevelChangesNothing", 700, false, 3, -1, 700, -1, 0, {}},
                      ProfileCase{"NoSwitchOnceComplete", 700, true, 3, 0, 700, -1, 0, {}},
                      ProfileCase{"Autosave", 5, false, 11, 0, 5, -1, 1, {}},
                      ProfileCase{"UnknownActivity", 5, false, 4, 9, 5, -1, 0, {}}),
    [](const auto& entry) { return std::string(entry.param.m_name); });

// ---- Records and grades -------------------------------------------------------------------------

TEST_F(ProfileNodeTest, ARaceRecordIsReplacedByALowerBestLapAClockRecordByMoreTimeLeft)
{
    const uint32_t stored = PlayerProfileControlNode::PackRecord(1, 5, 50);
    const uint32_t better = PlayerProfileControlNode::PackRecord(1, 5, 40);
    struct Row
    {
        const char* m_name;
        uint16_t m_mission;
        uint32_t m_expected;
    };
    // The best lap and the clock both read 1:05.40.
    for (const Row& row : {Row{"race", 86, better}, Row{"clock-timed", 20, stored}})
    {
        m_profile.m_records[row.m_mission] = stored;
        ASSERT_NE(BuildMission(row.m_mission, {ProfileNode(8, 0)}), nullptr);
        Hud().SetItemValues(PlayerProfileControlNode::kBestLapItem, 1, 5, 40, 0);
        m_timer.SetValue(65.4f);
        Node(0)->Start();
        EXPECT_EQ(m_profile.RecordOf(row.m_mission), row.m_expected) << row.m_name;
        EXPECT_EQ(m_profile.GetMissionGrade(row.m_mission), 2) << row.m_name;
    }
}

TEST_F(ProfileNodeTest, AClockRecordKeepsTheMostTimeLeftAndAnEmptyRecordTakesAny)
{
    ASSERT_NE(BuildMission(20, {ProfileNode(8, 0), ProfileNode(8, 0), ProfileNode(8, 0)}), nullptr);
    m_timer.SetValue(30.25f);
    Node(0)->Start();
    EXPECT_EQ(m_profile.RecordOf(20), PlayerProfileControlNode::PackRecord(0, 30, 25));
    m_timer.SetValue(75.5f);
    Node(1)->Start();
    EXPECT_EQ(m_profile.RecordOf(20), PlayerProfileControlNode::PackRecord(1, 15, 50));
    m_timer.SetValue(10.0f);
    Node(2)->Start();
    EXPECT_EQ(m_profile.RecordOf(20), PlayerProfileControlNode::PackRecord(1, 15, 50));
}

TEST_F(ProfileNodeTest, AnExtraRaceKeepsTheBetterPosition)
{
    ASSERT_NE(BuildMission(136, {ProfileNode(8, 0), ProfileNode(8, 0), ProfileNode(8, 0)}), nullptr);
    const int32_t positions[] = {3, 2, 3};
    const int32_t grades[] = {3, 2, 2};
    for (int32_t i = 0; i < 3; ++i)
    {
        Hud().SetItemValues(PlayerProfileControlNode::kRacePositionItem, positions[i], 0, 0, 0);
        Node(i)->Start();
        EXPECT_EQ(m_profile.GetExtraMissionGrade(136), grades[i]) << i;
    }
}

TEST_F(ProfileNodeTest, GradesRiseAndTheTopGradeStays)
{
    ASSERT_NE(BuildMission(20, {ProfileNode(9, 0), ProfileNode(9, 0), ProfileNode(6, 0), ProfileNode(8, 0),
                                ProfileNode(10, 0)}),
              nullptr);
    Node(0)->Start();
    EXPECT_EQ(m_profile.GetMissionGrade(20), 1);
    m_profile.m_grades[20] = 2;
    Node(1)->Start();
    EXPECT_EQ(m_profile.GetMissionGrade(20), 2) << "only a grade of 0 becomes 1";
    Node(2)->Start();
    EXPECT_EQ(m_profile.GetMissionGrade(20), 3);
    Node(3)->Start();
    EXPECT_EQ(m_profile.GetMissionGrade(20), 3) << "a recorded result keeps the top grade";
    EXPECT_FALSE(m_profile.m_complete);
    Node(4)->Start();
    EXPECT_TRUE(m_profile.m_complete);
    EXPECT_EQ(m_profile.m_autosaves, 4);
}

TEST_F(ProfileNodeTest, TheTypeByteMakesTheProfileNode)
{
    Run({ProfileNode(0, 0)});
    EXPECT_NE(Node<PlayerProfileControlNode>(0), nullptr);
}

// ---- The game's completion on the real progress tree -------------------------------------------

/// A spooler that, as the real one unloads a resident mission whose last request goes, detaches the
/// mission's chunk: its nodes and actors are deleted there and then.
class UnloadingSpooler final : public LeastSpooler
{
public:
    void ReleaseEntity(int kind, uint16_t id, const SpoolPosition* position, int mode) override
    {
        LeastSpooler::ReleaseEntity(kind, id, position, mode);
        if (kind != EResourceKind_Mission)
            return;
        ++m_missionReleases[id];
        if (MissionInstance* const mission = m_missions != nullptr ? m_missions->FindActiveMission(id) : nullptr)
            mission->DetachChunk();
    }
    bool Requested(uint16_t id) const
    {
        return std::any_of(GetRequests().begin(), GetRequests().end(),
                           [id](const Request& r) { return r.m_kind == EResourceKind_Mission && r.m_id == id; });
    }

    MissionSystem* m_missions = nullptr;
    std::map<uint16_t, int32_t> m_missionReleases;
};

/// The profile node's mission (20) is the story's mission in progress on the real tree, with the
/// real mission system and a spooler that unloads what it releases.
class ProfileTreeTest : public ProfileNodeTest
{
protected:
    static constexpr int32_t kStory = kMissionId;
    static constexpr int32_t kBelowStory = 21;
    static constexpr int32_t kIndependent = 22;
    static constexpr int32_t kSteps = 4 * MissionNode::kPollInterval;

    void SetUp() override
    {
        ProfileNodeTest::SetUp();
        ServiceTable[EWorldService_MissionSystem] = static_cast<MissionSystem*>(m_system.get());
        m_unloading.m_missions = m_system.get();
        ServiceTable[EService_SpoolableResourceManager] = &m_unloading;
        auto owned = std::make_unique<MissionProgressTreeService>();
        m_progress = owned.get();
        InstallMissionProgressTree(std::move(owned));
        m_tree = nullptr;
        // The checkpoint takes no record: the player has no character instance here.
        m_world.SetPlayerInstance(nullptr);
        m_progress->Build();
        Register(kStory, -1, MissionProgressNode::EKind_Marker);
        ASSERT_TRUE(m_progress->SetStatus(kStory, MissionProgressTreeService::EStatus_Available, false));
        ASSERT_TRUE(m_progress->SetStatus(kStory, MissionProgressTreeService::EStatus_InProgress, false));
    }
    void TearDown() override
    {
        m_world.SetPlayerInstance(&m_playerInstance);
        ServiceTable[EService_SpoolableResourceManager] = &m_spooler;
        ServiceTable[EWorldService_MissionSystem] = nullptr;
        ProfileNodeTest::TearDown();
    }
    void Register(int32_t id, int32_t parent, int32_t kind)
    {
        MissionStartPoint point;
        point.m_subMissionId = id;
        point.m_missionId = parent;
        point.m_eventType = kind;
        point.m_flags = 1;
        m_progress->RegisterMarker(point);
    }
    /// World steps as the world runs them: the missions, then the tree, until the story flag is set
    /// and the tree has done what it waited for, or the steps run out.
    void RunSteps(const std::function<bool()>& done)
    {
        for (int32_t step = 0; step < kSteps && !done(); ++step)
        {
            ++m_clock.m_worldTickCount;
            m_system->Update();
            m_progress->UpdateDeferredRequests();
        }
    }

    static MissionRecordSpec Timer()
    {
        return LogicNode("MNTYPE_TIMER", {LogicWires(0), ScalarProperty("Interval", 0.5f), FlagsProperty(1)});
    }

    UnloadingSpooler m_unloading;
    MissionProgressTreeService* m_progress = nullptr;
};

TEST_F(ProfileTreeTest, CompletingTheGameSetsTheFlagClosesTheMissionsBelowTheCurrentOneAndSaves)
{
    Register(kBelowStory, kStory, MissionProgressNode::EKind_Marker);
    Register(kIndependent, -1, MissionProgressNode::EKind_Independent);
    ASSERT_TRUE(m_progress->SetStatus(kBelowStory, MissionProgressTreeService::EStatus_Available, false));
    ASSERT_TRUE(m_progress->SetStatus(kIndependent, MissionProgressTreeService::EStatus_Available, false));
    ASSERT_TRUE(m_unloading.Requested(kBelowStory) && m_unloading.Requested(kIndependent));
    ASSERT_NE(Build({Timer(), ProfileNode(10, 0)}, {{{1, 2}}}), nullptr);
    Node(0)->Start();
    RunSteps(
        [&] { return m_progress->GetMissionStatus(kBelowStory) != MissionProgressTreeService::EStatus_Available; });
    EXPECT_TRUE(m_profile.m_complete);
    EXPECT_EQ(m_profile.m_autosaves, 1);
    // The mission below the current one is closed and its data and the independent one's let go.
    EXPECT_EQ(m_progress->GetMissionStatus(kBelowStory), MissionProgressTreeService::EStatus_Unavailable);
    EXPECT_FALSE(m_unloading.Requested(kBelowStory));
    EXPECT_FALSE(m_unloading.Requested(kIndependent));
    // The story's mission itself runs on.
    EXPECT_EQ(m_progress->GetMissionStatus(kStory), MissionProgressTreeService::EStatus_InProgress);
    EXPECT_TRUE(m_system->IsMissionActive(kStory));
}

/// The story's mission completes itself and then the game in one update: the tree's return to free
/// roam releases the mission's data, which unloads the mission whose nodes the update is walking.
/// The return waits until the update is over: the mission goes afterwards, nothing dangles.
TEST_F(ProfileTreeTest, TheReturnToFreeRoamWaitsForTheUpdateOfTheMissionItReleases)
{
    ASSERT_NE(Build({Timer(), LogicNode("MNTYPE_MISSION_COMPLETE"), ProfileNode(10, 0)}, {{{1, 2}, {1, 3}}}), nullptr);
    Node(0)->Start();
    RunSteps([&] { return m_unloading.m_missionReleases[kStory] > 0; });
    EXPECT_TRUE(m_profile.m_complete);
    EXPECT_EQ(m_profile.m_autosaves, 1);
    // Completed, then closed with the other missions under the current node: its data is let go.
    EXPECT_EQ(m_progress->GetMissionStatus(kStory), MissionProgressTreeService::EStatus_Unavailable);
    EXPECT_EQ(m_unloading.m_missionReleases[kStory], 1);
    EXPECT_FALSE(m_unloading.Requested(kStory));
    EXPECT_FALSE(m_system->IsMissionActive(kStory));
    // The mission system goes on updating with the mission unloaded.
    ++m_clock.m_worldTickCount;
    m_system->Update();
}
} // namespace
