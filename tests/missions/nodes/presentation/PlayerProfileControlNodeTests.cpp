// The profile control node on a profile that keeps what it is given: money summed wide and brought
// into the profile's range, level switches only to levels of the list and not once the story is
// complete, the grades, the records of races (best lap) and of clock-timed missions (time left),
// and the autosaves.
#include "core/time/EventDispatcher.h"
#include "missions/nodes/presentation/PlayerProfileControlNode.h"
#include "tests/missions/nodes/hud/HudNodeFixtures.h"
#include "tests/support/world/TestLevelList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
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
} // namespace
