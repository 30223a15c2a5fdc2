// The HUD nodes on the demo HUD: bar values in whole percentages, bars linked to actors, the era's
// background groups, the clock's control and watch, the distance read-out and the pulse switches.
#include "missions/nodes/hud/HudBarNodes.h"
#include "missions/nodes/hud/HudClockNodes.h"
#include "missions/nodes/hud/HudReadoutNodes.h"
#include "tests/missions/nodes/hud/HudNodeFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Item ids of bars 1 and 2, as the HUD item set knows them. The nodes name a bar by its Index
// property instead, so a node with Index 1 is checked through item 95 and one with Index 2 through
// item 96.
constexpr int32_t kBar1 = 95;
constexpr int32_t kBar2 = 96;
constexpr int32_t kClockLabel = 64;
constexpr int32_t kPlayerActor = -2;

// The value is a fraction of a full bar, which the HUD shows as a percentage: 0.5 becomes 50. The
// tests below use activity 1 to set, 2 to add, 3 to subtract, 4 to hide and unlink, and 5 and 6 to
// show and hide the background.
MissionRecordSpec BarControl(int32_t index, int32_t activity, float value)
{
    return LogicNode("MNTYPE_HUD_BAR_CONTROL",
                     {LogicEnum("Index", index), LogicEnum("Activity", activity), ScalarProperty("Value", value)});
}

// The value is in whole seconds. The tests use activity 1 to set, 2 to add, 3 to subtract, 4 to
// count down, 5 to count up, 6 to stop and 7 to hide.
MissionRecordSpec ClockControl(int32_t activity, int32_t value, int32_t message = -1)
{
    std::vector<MissionPropertySpec> properties = {LogicEnum("Activity", activity), LogicInteger("Value", value)};
    // A negative message leaves the property out of the record altogether, so the node is also
    // tested without a label text.
    if (message >= 0)
        properties.push_back(TextProperty("Message", message));
    return LogicNode("MNTYPE_HUD_CLOCK_CONTROL", std::move(properties));
}

// Condition 2 holds when the clock is at or below the value. The stop flag makes the watch
// unregister once it has reported a change, which the count-down test relies on.
MissionRecordSpec ClockWatch(int32_t condition, int32_t value)
{
    return LogicNode("MNTYPE_HUD_CLOCK_WATCH", {LogicEnum("Condition", condition), LogicInteger("Value", value),
                                                LogicWires(0), FlagsProperty(WatchNode::kStopOnChange)});
}

// ---- The acceptance table -----------------------------------------------------------------------

/// One case: bar-control nodes run in order on a fresh bar, the percentage bar 1 shows after them.
struct BarCase
{
    const char* m_name;
    std::vector<std::pair<int32_t, float>> m_activities; ///< activity, value
    int32_t m_shown;
};

// GoogleTest makes a new fixture for each case and SetUp loads the overlays again, so no bar value
// carries over from one case to the next.
class HudBarControlTable : public HudNodeTest, public ::testing::WithParamInterface<BarCase>
{
};

TEST_P(HudBarControlTable, BarOneShowsTheWholePercentage)
{
    std::vector<MissionRecordSpec> nodes;
    // One node for each activity, all on bar 1. Run starts them in list order, so each works on
    // the value the one before it left.
    for (const auto& [activity, value] : GetParam().m_activities)
        nodes.push_back(BarControl(1, activity, value));
    Run(std::move(nodes));
    EXPECT_EQ(Hud().GetItemValue(kBar1), GetParam().m_shown);
    EXPECT_EQ(Hud().GetItemValue(kBar2), 0) << "the other bars keep their values";
}

// The sum is held between empty and full: 0.1 less 0.5 shows 0, and 0.9 plus 0.5 shows 100. Hiding
// does not reset the value, so 0.5, hide, then 0.25 more shows 75. Activity 9 matches nothing and
// leaves the 40 set before it.
INSTANTIATE_TEST_SUITE_P(
    Activities, HudBarControlTable,
    ::testing::Values(BarCase{"SetHalf", {{1, 0.5f}}, 50}, BarCase{"SetThenAdd", {{1, 0.5f}, {2, 0.25f}}, 75},
                      BarCase{"SetThenSubtract", {{1, 0.5f}, {3, 0.2f}}, 30},
                      BarCase{"SubtractBelowEmptyStopsAtZero", {{1, 0.1f}, {3, 0.5f}}, 0},
                      BarCase{"AddBeyondFullStopsAtAHundred", {{1, 0.9f}, {2, 0.5f}}, 100},
                      BarCase{"HideUnlinksButKeepsTheValue", {{1, 0.5f}, {4, 0.0f}, {2, 0.25f}}, 75},
                      BarCase{"UnknownActivityDoesNothing", {{1, 0.4f}, {9, 0.3f}}, 40}),
    [](const auto& entry) { return std::string(entry.param.m_name); });

/// One case: the era and the groups of the bars' and the clock's backgrounds in it.
struct EraCase
{
    const char* m_name;
    int32_t m_era;
    // Overlay group ids for bars 1, 2 and 3, in that order.
    int32_t m_barBackgrounds[3];
    int32_t m_clockBackground;
};

class HudEraBackgroundTable : public HudNodeTest, public ::testing::WithParamInterface<EraCase>
{
};

TEST_P(HudEraBackgroundTable, ShowingAndHidingTheBackgroundsSwitchesTheEraGroups)
{
    // SetUp has already loaded the overlays of kEraNow, so the case's own era has to be loaded
    // before a node starts and switches groups.
    UseEra(GetParam().m_era);
    // Nodes 0 to 3 show the three bar backgrounds and the clock, and nodes 4 to 7 hide them again
    // in the same order. They are started by hand in two halves, because Run would start all eight
    // and leave no point at which to see the groups shown.
    ASSERT_NE(Build({BarControl(1, 5, 0.0f), BarControl(2, 5, 0.0f), BarControl(3, 5, 0.0f), ClockControl(1, 10),
                     BarControl(1, 6, 0.0f), BarControl(2, 6, 0.0f), BarControl(3, 6, 0.0f), ClockControl(7, 0)}),
              nullptr);
    for (int32_t i = 0; i < 4; ++i)
        Node(i)->Start();
    for (const int32_t group : GetParam().m_barBackgrounds)
        EXPECT_TRUE(GroupShown(group)) << group;
    EXPECT_TRUE(GroupShown(GetParam().m_clockBackground));
    EXPECT_TRUE(m_timer.IsShown());

    for (int32_t i = 4; i < 8; ++i)
        Node(i)->Start();
    for (const int32_t group : GetParam().m_barBackgrounds)
        EXPECT_FALSE(GroupShown(group)) << group;
    EXPECT_FALSE(GroupShown(GetParam().m_clockBackground));
    EXPECT_FALSE(m_timer.IsShown());
}

// The same nodes switch different groups in each era: bar 1 has its background in group 5 now and
// in group 12 then, and the clock in group 9 now and 19 then.
INSTANTIATE_TEST_SUITE_P(Eras, HudEraBackgroundTable,
                         ::testing::Values(EraCase{"Now", LevelList::kEraNow, {5, 20, 21}, 9},
                                           EraCase{"Then", LevelList::kEraThen, {12, 13, 14}, 19}),
                         [](const auto& entry) { return std::string(entry.param.m_name); });

// ---- Bars linked to actors ----------------------------------------------------------------------

TEST_F(HudNodeTest, ABarLinkedToACharacterIgnoresBarControlUntilReset)
{
    // Nodes 1 and 3 are the same request to set bar 1 to 0.7. The first meets a linked bar and is
    // ignored. Node 2 takes the link off, so the second one works.
    ASSERT_NE(Build({LogicNode("MNTYPE_HUD_BAR_INITIALISE", {LogicEnum("Index", 1), TextProperty("Message", kDamageText),
                                                             ActorProperty("Linked Actor", kPlayerActor),
                                                             ScalarProperty("Initial Value", 0.3f)}),
                     BarControl(1, 1, 0.7f), BarControl(1, 4, 0.0f), BarControl(1, 1, 0.7f)}),
              nullptr);
    Node(0)->Start();
    EXPECT_TRUE(Hud().IsItemAttached(kBar1));
    // Text 91 is the label of bar 1 and text 92 that of bar 2. The Message id is looked up in the
    // mission's table, and the string found becomes argument 0 of the label.
    EXPECT_STREQ(Text(91)->Argument(0).GetText(), "DAMAGE");
    EXPECT_TRUE(Text(91)->m_visible);
    EXPECT_TRUE(GroupShown(5));
    // The value is read back here rather than written as a number, since a linked bar need not
    // show the initial value of 0.3. The test only asks that the next node leaves it alone.
    const int32_t linked = Hud().GetItemValue(kBar1);

    Node(1)->Start();
    EXPECT_EQ(Hud().GetItemValue(kBar1), linked) << "set ignored while linked";
    // Activity 4 on a linked bar does three things at once: it detaches the actor, hides
    // background group 5 and hides the label.
    Node(2)->Start();
    EXPECT_FALSE(Hud().IsItemAttached(kBar1));
    EXPECT_FALSE(GroupShown(5));
    EXPECT_FALSE(Text(91)->m_visible);
    Node(3)->Start();
    EXPECT_EQ(Hud().GetItemValue(kBar1), 70);
}

TEST_F(HudNodeTest, AnInitialisedBarWithoutActorTakesTheInitialValueAndIsClearedWithItsNode)
{
    // The mission's table holds ids 1 and 2 only, so kMissingText finds no string. Without a
    // linked actor the bar starts from the initial value, and 0.4 shows as 40.
    ASSERT_NE(Build({LogicNode("MNTYPE_HUD_BAR_INITIALISE", {LogicEnum("Index", 2), TextProperty("Message", kMissingText),
                                                             ScalarProperty("Initial Value", 0.4f)})}),
              nullptr);
    // A known text is put in first, so that a label left alone can be told from one that was
    // emptied.
    Hud().SetItemText(92, "OLD");
    Node(0)->Start();
    EXPECT_EQ(Hud().GetItemValue(kBar2), 40);
    EXPECT_FALSE(Hud().IsItemAttached(kBar2));
    EXPECT_STREQ(Text(92)->Argument(0).GetText(), "OLD") << "a text that does not resolve leaves the label";
    EXPECT_FALSE(Text(92)->m_visible);
    EXPECT_TRUE(GroupShown(20));

    // Ending the mission destroys node 0, which hides the background it had shown. Node 0 must not
    // be used after this line.
    m_system->DeactivateMission(*m_mission, false); // the nodes are destroyed
    EXPECT_FALSE(GroupShown(20));
}

TEST_F(HudNodeTest, ABarRecolouredByANodeGetsTheDefaultColourBackWhenTheNodeGoes)
{
    HudNodeTest::UseEra(LevelList::kEraThen); // the bars are sprites 95-97 there
    uint8_t red[16] = {};
    // The property carries four floats, but the fourth does not become the bar's alpha: it is 0
    // here and the bar is still expected to be opaque.
    const float colour[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    std::memcpy(red, colour, sizeof red);
    Run({LogicNode("MNTYPE_HUD_BAR_CONTROL", {LogicEnum("Index", 1), LogicEnum("Activity", 7),
                                              Property("Colour", EPropertyType_FPoint3,
                                                       std::vector<uint8_t>(std::begin(red), std::end(red)))})});
    // The overlay set belongs to the fixture and not to the mission, so this pointer can still be
    // read after the mission is deactivated below.
    const OverlayItem* const bar = m_overlays.m_set.FindItem(kBar1);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(std::vector<float>(bar->m_colour, bar->m_colour + 4), (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f}));
    m_system->DeactivateMission(*m_mission, false);
    // Opaque green is the default colour, put back when the node that changed it is destroyed.
    EXPECT_EQ(std::vector<float>(bar->m_colour, bar->m_colour + 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 1.0f}));
}

TEST_F(HudNodeTest, BarWatchesCompareTheBarWithTheValueAsAPercentage)
{
    struct Row
    {
        int32_t m_condition;
        float m_value;
        bool m_true;
    };
    // The bar stands at 50. Condition 1 asks for at least the value, so 0.5 holds and 0.51 does
    // not. Condition 2 asks for at most the value, so 0.5 holds and 0.49 does not. Both include
    // equality, and condition 3 does not hold even on an equal value.
    const Row rows[] = {{1, 0.5f, true}, {1, 0.51f, false}, {2, 0.5f, true}, {2, 0.49f, false}, {3, 0.5f, false}};
    // The control node comes first so that the bar already shows 50 when the watches start. It
    // also moves the watches up by one: row i is node i + 1.
    std::vector<MissionRecordSpec> nodes = {BarControl(1, 1, 0.5f)};
    for (const Row& row : rows)
        nodes.push_back(LogicNode("MNTYPE_HUD_BAR_WATCH", {LogicEnum("Index", 1), LogicEnum("Condition", row.m_condition),
                                                           ScalarProperty("Value", row.m_value)}));
    Run(std::move(nodes));
    // No step is run before this, so the last value is the one each watch found when it started.
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(Node<HudBarWatchNode>(int32_t(i) + 1)->GetLastValue(), rows[i].m_true)
            << rows[i].m_condition << " " << rows[i].m_value;
}

// ---- The clock ----------------------------------------------------------------------------------

TEST_F(HudNodeTest, AClockWatchOnAtMostZeroFiresWhenTheCountDownReachesZero)
{
    // The watch's wire list holds one wire, for outcome 1. Wire targets count from one, so target
    // 4 is the sink at node 3.
    ASSERT_NE(Build({ClockControl(1, 2, kTimeText), ClockControl(4, 0), ClockWatch(2, 0), StartSink()}, {{{1, 4}}}),
              nullptr);
    // Setting the time shows the clock but leaves it stopped at two seconds; node 1 has to start
    // the count. The watch comes last because a watch on a hidden clock ends at once.
    Node(0)->Start();
    EXPECT_TRUE(m_timer.IsStopped());
    EXPECT_STREQ(Text(kClockLabel)->Argument(0).GetText(), "TIME");
    EXPECT_TRUE(Text(kClockLabel)->m_visible);
    Node(1)->Start();
    EXPECT_FALSE(m_timer.IsStopped());
    EXPECT_FALSE(m_timer.IsCountingUp());
    Node(2)->Start();
    EXPECT_TRUE(Node(2)->IsRegistered());
    int32_t firedAt = -1;
    // The limit of 400 steps lies well past the expected 240, so a watch that never fires fails
    // the check below instead of looping for ever.
    for (int32_t i = 0; i < 400 && firedAt < 0; ++i)
    {
        Step();
        if (Sunk(3) == 1)
            firedAt = m_clock.m_worldTickCount;
    }
    EXPECT_EQ(firedAt, 240) << "two seconds of 120 steps";
    EXPECT_FALSE(Node(2)->IsRegistered()) << "stops on the change";
}

TEST_F(HudNodeTest, ClockControlActivitiesChangeTheClock)
{
    struct Row
    {
        const char* m_name;
        int32_t m_activity;
        int32_t m_value;
        float m_seconds;
        bool m_stopped;
        bool m_countingUp;
        bool m_shown;
    };
    // Each row starts from a stopped clock at 20 seconds: adding 5 gives 25, subtracting 5 gives
    // 15 and setting gives 30. Only the two count activities leave it running and only hide leaves
    // it hidden. Even the unknown activity 8 ends with the clock shown, its time unchanged.
    const Row rows[] = {
        {"set", 1, 30, 30.0f, true, false, true},      {"add", 2, 5, 25.0f, true, false, true},
        {"subtract", 3, 5, 15.0f, true, false, true},  {"count down", 4, 0, 20.0f, false, false, true},
        {"count up", 5, 0, 20.0f, false, true, true},  {"stop", 6, 0, 20.0f, true, false, true},
        {"hide", 7, 0, 20.0f, true, false, false},     {"unknown", 8, 0, 20.0f, true, false, true},
    };
    std::vector<MissionRecordSpec> nodes;
    for (const Row& row : rows)
        nodes.push_back(ClockControl(row.m_activity, row.m_value));
    ASSERT_NE(Build(std::move(nodes)), nullptr);
    for (int32_t i = 0; i < int32_t(std::size(rows)); ++i)
    {
        const Row& row = rows[i];
        // Without the reset a row would inherit the running, direction and shown state of the row
        // before it.
        m_timer.Reset();
        m_timer.SetValue(20.0f);
        Node(i)->Start();
        EXPECT_FLOAT_EQ(m_timer.GetValue(), row.m_seconds) << row.m_name;
        EXPECT_EQ(m_timer.IsStopped(), row.m_stopped) << row.m_name;
        EXPECT_EQ(m_timer.IsCountingUp(), row.m_countingUp) << row.m_name;
        EXPECT_EQ(m_timer.IsShown(), row.m_shown) << row.m_name;
    }
}

TEST_F(HudNodeTest, TheNodeThatStartedTheClockKeepsItRunningWhenStartedAgainAnotherStopsIt)
{
    // Node 1 adds zero seconds, so the time stays the same and the only effect to see is that a
    // node other than the one that started the clock stops it.
    ASSERT_NE(Build({ClockControl(4, 0), ClockControl(2, 0)}), nullptr);
    m_timer.SetValue(50.0f);
    Node(0)->Start();
    Node(0)->Start();
    EXPECT_FALSE(m_timer.IsStopped());
    Node(1)->Start();
    EXPECT_TRUE(m_timer.IsStopped());
}

TEST_F(HudNodeTest, AClockWatchOfAHiddenClockEndsAtOnceWithoutAnOutcome)
{
    // No control node runs, so the clock is still hidden as SetUp left it. Outcomes 1 and 2 are
    // both wired to the one sink, so a count of zero shows that neither fired.
    ASSERT_NE(Build({ClockWatch(2, 100), StartSink()}, {{{1, 2}, {2, 2}}}), nullptr);
    Node(0)->Start();
    Steps(5);
    EXPECT_FALSE(Node(0)->IsRegistered());
    EXPECT_EQ(Sunk(1), 0);
}

TEST_F(HudNodeTest, AClockControlNodeHidesTheClockWhenItGoes)
{
    // Setting the time also shows background group 9 and the label. All of it has to go with the
    // node, or it would stay on screen after the mission.
    Run({ClockControl(1, 90, kTimeText)});
    EXPECT_TRUE(GroupShown(9));
    m_system->DeactivateMission(*m_mission, false);
    EXPECT_FALSE(GroupShown(9));
    EXPECT_FALSE(Text(kClockLabel)->m_visible);
    EXPECT_FALSE(m_timer.IsShown());
}

// ---- Distance and pulses ------------------------------------------------------------------------

TEST_F(HudNodeTest, TheDistanceReadOutIsAttachedToTwoActorsAndTakenOff)
{
    // Both ends are the player, since the test looks at attaching and not at the distance shown.
    // Activity 2 takes the read-out off and needs neither actors nor a message.
    ASSERT_NE(Build({LogicNode("MNTYPE_HUD_DISTANCE_CONTROL",
                               {LogicEnum("Activity", 1), ActorProperty("First Actor", kPlayerActor),
                                ActorProperty("Second Actor", kPlayerActor), TextProperty("Message", kTimeText)}),
                     LogicNode("MNTYPE_HUD_DISTANCE_CONTROL", {LogicEnum("Activity", 2)})}),
              nullptr);
    Node(0)->Start();
    EXPECT_TRUE(Hud().IsItemAttached(HudItemSet::kNumericId));
    EXPECT_TRUE(Text(HudItemSet::kNumericId)->m_visible);
    Node(1)->Start();
    EXPECT_FALSE(Hud().IsItemAttached(HudItemSet::kNumericId));
    EXPECT_FALSE(Text(HudItemSet::kNumericId)->m_visible);
}

TEST_F(HudNodeTest, ItemFlashNodesSwitchTheTwoPulses)
{
    struct Row
    {
        int32_t m_item;
        int32_t m_activity;
        bool m_vehicle;
        bool m_second;
    };
    // The rows build on each other, as the HUD is not reset between them. Item 1 is the vehicle
    // pulse and item 2 the second one; activity 1 switches on and 2 off. Item 3 and activity 0
    // match nothing, so rows four and five repeat the state of row three.
    const Row rows[] = {{1, 1, true, false}, {2, 1, true, true}, {1, 2, false, true},
                        {3, 1, false, true}, {2, 0, false, true}, {2, 2, false, false}};
    std::vector<MissionRecordSpec> nodes;
    for (const Row& row : rows)
        nodes.push_back(
            LogicNode("MNTYPE_HUD_ITEM_FLASH", {LogicEnum("Item", row.m_item), LogicEnum("Activity", row.m_activity)}));
    ASSERT_NE(Build(std::move(nodes)), nullptr);
    for (int32_t i = 0; i < int32_t(std::size(rows)); ++i)
    {
        const Row& row = rows[i];
        Node(i)->Start();
        EXPECT_EQ(Hud().IsVehicleGroupFlashing(), row.m_vehicle) << row.m_item << " " << row.m_activity;
        EXPECT_EQ(Hud().IsSecondGroupFlashing(), row.m_second) << row.m_item << " " << row.m_activity;
    }
}
} // namespace

namespace
{
/// Each type name, made from its byte in a mission, is its class.
TEST_F(HudNodeTest, EachTypeByteMakesItsClass)
{
    // The records carry no properties and no node is started: this checks only which class each
    // type name makes, so a new HUD node type needs a record here and a check below.
    ASSERT_NE(Build({LogicNode("MNTYPE_HUD_BAR_CONTROL"), LogicNode("MNTYPE_HUD_BAR_INITIALISE"),
                     LogicNode("MNTYPE_HUD_BAR_WATCH"), LogicNode("MNTYPE_HUD_CLOCK_CONTROL"),
                     LogicNode("MNTYPE_HUD_CLOCK_WATCH"), LogicNode("MNTYPE_HUD_DISTANCE_CONTROL"),
                     LogicNode("MNTYPE_HUD_ITEM_FLASH")}),
              nullptr);
    EXPECT_NE(Node<HudBarControlNode>(0), nullptr);
    EXPECT_NE(Node<HudBarInitialiseNode>(1), nullptr);
    EXPECT_NE(Node<HudBarWatchNode>(2), nullptr);
    EXPECT_NE(Node<HudClockControlNode>(3), nullptr);
    EXPECT_NE(Node<HudClockWatchNode>(4), nullptr);
    EXPECT_NE(Node<HudDistanceControlNode>(5), nullptr);
    EXPECT_NE(Node<HudItemFlashNode>(6), nullptr);
}
} // namespace
