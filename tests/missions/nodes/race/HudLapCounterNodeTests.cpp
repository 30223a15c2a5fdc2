// The lap counter and its watch on a HUD with the race read-outs: laps through the checkpoint
// volumes, the position among the opponents, the best lap time preset from the profile, the time
// read-outs' limit, the read-outs a race selects, a race that finds the clock taken, the lists that
// skip keys which do not resolve, and what a stop or the node's destruction leaves.
#include "missions/nodes/race/HudLapCounterNodes.h"
#include "tests/missions/nodes/race/RaceNodeFixtures.h"

#include <gtest/gtest.h>

namespace
{
using LapNode = HudLapCounterControlNode;

/// Every item of a read-out.
std::vector<int32_t> ItemsOf(int32_t readOut)
{
    const LapNode::ReadOutItems& items = LapNode::kReadOuts[readOut];
    // The order matters: the read-out selection test takes index 0 as the value, 1 as the default
    // label and 2 as the text label.
    return {items.m_value, items.m_defaultLabel, items.m_textLabel};
}

class LapCounterTest : public RaceNodeTest
{
protected:
    // Looks at the three items of each read-out and at both background groups, so false means that
    // the whole lap counter display is gone, not just its numbers.
    bool AnyReadOutShown()
    {
        for (int32_t r = 0; r < LapNode::EReadOut_Count; ++r)
            for (const int32_t id : ItemsOf(r))
                if (m_overlays.IsShown(id))
                    return true;
        return m_overlays.m_set.IsGroupVisible(LapNode::kPanelGroupThen) ||
               m_overlays.m_set.IsGroupVisible(LapNode::kPositionGroupThen);
    }
};

TEST_F(LapCounterTest, AThreeLapRaceOverFourCheckpointsSucceedsAfterTheThirdLapAndClearsTheHud)
{
    LapNode* const race = StartRace(RaceSpec{});
    ASSERT_NE(race, nullptr);
    ASSERT_TRUE(race->GetTracker().IsRunning());
    EXPECT_TRUE(m_timer.IsShown());
    // Four checkpoints plus the start/finish line, which sits last at index 4.
    EXPECT_EQ(race->GetTracker().GetCheckpointCount(), 5);
    EXPECT_EQ(race->GetTracker().GetLastCheckpointIndex(), 4);
    // Item 70 holds the current lap and the lap total, here 1 of 3; two driven laps make it 3 of
    // 3.
    EXPECT_EQ(m_overlays.Values(70), (std::vector<int32_t>{1, 3, 0}));

    DriveLap();
    DriveLap();
    EXPECT_EQ(m_overlays.Values(70), (std::vector<int32_t>{3, 3, 0}));
    // The start/finish volume is the last checkpoint: the third lap lacks only its pass.
    for (const float x : {100.0f, 200.0f, 300.0f, 400.0f})
        DriveTo(x);
    // Waiting short of the line must not end the race: the success depends on the last pass, not
    // on time.
    Steps(10);
    EXPECT_EQ(Sunk(1), 0);
    EXPECT_TRUE(race->IsRegistered());

    DriveTo(0.0f);
    EXPECT_EQ(Sunk(1), 1) << "success after the third lap";
    EXPECT_FALSE(race->IsRegistered());
    EXPECT_FALSE(race->GetTracker().IsRunning());
    EXPECT_FALSE(m_timer.IsShown());
    EXPECT_FALSE(AnyReadOutShown());
}

TEST_F(LapCounterTest, AnOpponentOneCheckpointAheadOnTheSameLapPutsTheRacerSecondOfThree)
{
    // Opponent 1 stands in checkpoint 1, so passes it; opponent 2 waits far behind the start.
    RaceSpec spec;
    spec.m_opponentCount = 2;
    // These are x positions: checkpoint 1 lies at 100, and the racer starts by the line at 0.
    spec.m_opponents = {100.0f, -300.0f};
    LapNode* const race = StartRace(spec);
    ASSERT_NE(race, nullptr);
    DriveTo(40.0f);
    EXPECT_EQ(race->GetTracker().GetPosition(), 2);
    // Item 74 holds the position and the field size, which counts the racer too: two opponents
    // make three.
    EXPECT_EQ(m_overlays.Values(74), (std::vector<int32_t>{2, 3, 0}));

    // Through checkpoint 1 and past it the racer leads the opponent standing there.
    DriveTo(100.0f);
    DriveTo(150.0f);
    EXPECT_EQ(m_overlays.Values(74), (std::vector<int32_t>{1, 3, 0}));
}

TEST_F(LapCounterTest, AStoredRecordOfOneFiveFiftyPresetsTheBestLapAndTheWatchOfConditionThreeIsTrueAtOnce)
{
    m_profile.m_missionId = kMissionId;
    // The minutes sit in the low bits, the seconds from bit 16 and the hundredths from bit 24: 1 *
    // 60 + 5 + 0.50 = 65.50 s. The record counts here because its mission id matches; the next
    // test stores one under another id and gets no best lap.
    m_profile.m_record = 1u | 5u << 16 | 50u << 24;
    std::vector<MissionRecordSpec> actors;
    MissionRecordSpec counter = LapCounter(RaceSpec{}, actors);
    // With kReportTrueAtStart a condition that already holds is reported from Start itself, so the
    // checks below need no step. Both watches use wire list 1, whose target 5 is the sink at index
    // 4.
    const auto watch = [](int32_t condition) {
        return LogicNode("MNTYPE_HUD_LAP_COUNTER_WATCH",
                         {LogicEnum("Condition", condition), LogicInteger("Value", 66),
                          FlagsProperty(WatchNode::kStopOnChange | WatchNode::kReportTrueAtStart), LogicWires(1)});
    };
    ASSERT_NE(Build({std::move(counter), StartSink(), watch(3), watch(4), StartSink()}, {{{1, 2}}, {{1, 5}}},
                    std::move(actors)),
              nullptr);
    Node<LapNode>(0)->Start();
    EXPECT_NEAR(Node<LapNode>(0)->GetTracker().GetBestLapTime(), 65.50f, 1e-3f);
    EXPECT_EQ(m_overlays.Values(73), (std::vector<int32_t>{1, 5, 50}));

    Node(2)->Start();
    EXPECT_EQ(Sunk(4), 1) << "65.50 s is below 66";
    // Condition 4 asks for a best lap above the value. It shares the sink with the first watch, so
    // a count still at 1 shows that it sent no success.
    Node(3)->Start();
    EXPECT_EQ(Sunk(4), 1) << "a best lap exists and is not above 66";
}

TEST_F(LapCounterTest, WithoutAStoredRecordThereIsNoBestLapUntilTheFirstLapEnds)
{
    m_profile.m_missionId = kMissionId + 1;
    m_profile.m_record = 1u;
    LapNode* const race = StartRace(RaceSpec{});
    ASSERT_NE(race, nullptr);
    EXPECT_EQ(race->GetTracker().GetBestLapTime(), 0.0f);
    EXPECT_EQ(m_overlays.Values(73), (std::vector<int32_t>{0, 0, 0}));
    DriveLap();
    // Five stretches of 60 steps: 2.5 s, the current lap back at 0.
    EXPECT_EQ(m_overlays.Values(73), (std::vector<int32_t>{0, 2, 50}));
    // Item 75 is the previous lap. After a single lap it equals the best one in item 73, while
    // item 71, the current lap, has started over.
    EXPECT_EQ(m_overlays.Values(75), (std::vector<int32_t>{0, 2, 50}));
    EXPECT_EQ(m_overlays.Values(71), (std::vector<int32_t>{0, 0, 0}));
}

struct ShownTimeCase
{
    float m_seconds;
    int32_t m_minutes;
    int32_t m_wholeSeconds;
    int32_t m_hundredths;
};

class ShownTimeTest : public ::testing::TestWithParam<ShownTimeCase>
{
};

TEST_P(ShownTimeTest, ATimeShowsAsMinutesSecondsAndHundredthsUpToNinetyNineFiftyNine)
{
    const ShownTimeCase& row = GetParam();
    // Whole minutes are split off first, then seconds, then hundredths: 65.5 gives 1, 5 and 50.
    const LapNode::ShownTime shown = LapNode::ShowTime(row.m_seconds);
    EXPECT_EQ(shown.m_minutes, row.m_minutes);
    EXPECT_EQ(shown.m_seconds, row.m_wholeSeconds);
    EXPECT_EQ(shown.m_hundredths, row.m_hundredths);
}

// 6000 s would be 100 minutes, so it is held at 99:59.99, and -30.25 shows without its sign. The
// fractions .25, .5 and .75 are exact in a float, so rounding cannot shift a hundredth.
INSTANTIATE_TEST_SUITE_P(Times, ShownTimeTest,
                         ::testing::Values(ShownTimeCase{6000.0f, 99, 59, 99}, ShownTimeCase{65.5f, 1, 5, 50},
                                           ShownTimeCase{-30.25f, 0, 30, 25}, ShownTimeCase{59.75f, 0, 59, 75},
                                           ShownTimeCase{0.0f, 0, 0, 0}));

TEST(LapCounterRecord, AStoredRecordCountsItsHundredthsSlightlyOverAHundredthAndSignedFields)
{
    // Fifty hundredths add 0.50005 s rather than 0.5, so each one counts as 0.010001 s. That is
    // why the preset best lap is compared with a tolerance.
    EXPECT_NEAR(LapNode::RecordSeconds(1u | 5u << 16 | 50u << 24), 65.50005f, 1e-4f);
    // The seconds byte is signed: -10 is stored as 246 and read back as -10, so 2 minutes give 120
    // - 10 = 110 s. The uint8_t cast keeps the sign bits of -10 from spilling into the hundredths
    // byte above.
    EXPECT_NEAR(LapNode::RecordSeconds(2u | uint32_t(uint8_t(-10)) << 16), 110.0f, 1e-4f);
    EXPECT_EQ(LapNode::RecordSeconds(0u), 0.0f);
}

struct ReadOutCase
{
    const char* m_name;
    uint32_t m_flags;
    int32_t m_laps;
    // Indexed by read-out: position, lap, current lap, best lap, previous lap. A read-out added to
    // the enum without a value in the rows would silently be expected off.
    bool m_shown[LapNode::EReadOut_Count];
    // The position has its own background group, expected in the rows that show the position; the
    // panel group is expected in every row.
    bool m_positionBackground;
};

class ReadOutSelectionTest : public LapCounterTest, public ::testing::WithParamInterface<ReadOutCase>
{
};

TEST_P(ReadOutSelectionTest, EachSelectedReadOutShowsItsValueAndDefaultLabelAndTheOthersStayOff)
{
    const ReadOutCase& row = GetParam();
    RaceSpec spec;
    spec.m_flags = row.m_flags;
    spec.m_laps = row.m_laps;
    ASSERT_NE(StartRace(spec), nullptr);
    for (int32_t r = 0; r < LapNode::EReadOut_Count; ++r)
    {
        const std::vector<int32_t> items = ItemsOf(r);
        EXPECT_EQ(m_overlays.IsShown(items[0]), row.m_shown[r]) << r;
        EXPECT_EQ(m_overlays.IsShown(items[1]), row.m_shown[r]) << r;
        EXPECT_FALSE(m_overlays.IsShown(items[2])) << "no text resolves " << r;
    }
    EXPECT_TRUE(m_overlays.m_set.IsGroupVisible(LapNode::kPanelGroupThen));
    EXPECT_EQ(m_overlays.m_set.IsGroupVisible(LapNode::kPositionGroupThen), row.m_positionBackground);
}

// 7u << 16 sets bits 16 to 18, which together select all five read-outs. With one lap the same
// flags lose the last of them, since a one-lap race has no previous lap to show.
INSTANTIATE_TEST_SUITE_P(
    Flags, ReadOutSelectionTest,
    ::testing::Values(ReadOutCase{"All", 7u << 16, 3, {true, true, true, true, true}, true},
                      ReadOutCase{"OneLapKeepsThePreviousLapOff", 7u << 16, 1, {true, true, true, true, false}, true},
                      ReadOutCase{"LapOnly", LapNode::kShowLapFlag, 3, {false, true, false, false, false}, false},
                      ReadOutCase{"TimesOnly", LapNode::kShowTimesFlag, 2, {false, false, true, true, true}, false},
                      ReadOutCase{
                          "PositionOnly", LapNode::kShowPositionFlag, 3, {true, false, false, false, false}, true}),
    [](const ::testing::TestParamInfo<ReadOutCase>& row) { return std::string(row.param.m_name); });

TEST_F(LapCounterTest, ASecondRaceWhileTheClockIsShownEndsAtOnceWithoutAnOutcome)
{
    std::vector<MissionRecordSpec> actors;
    MissionRecordSpec first = LapCounter(RaceSpec{}, actors);
    // Both counters are given the same actor list, which is moved into Build once, after the
    // second call.
    MissionRecordSpec second = LapCounter(RaceSpec{}, actors);
    ASSERT_NE(Build({std::move(first), std::move(second), StartSink()}, {{{1, 3}}}, std::move(actors)), nullptr);
    Node<LapNode>(0)->Start();
    Step();
    // Read after a step and compared with no step in between, so a second race that restarted or
    // reset the clock would show up as a different value.
    const float shown = m_timer.GetValue();
    Node<LapNode>(1)->Start();
    EXPECT_FALSE(Node(1)->IsRegistered());
    EXPECT_FALSE(Node<LapNode>(1)->GetTracker().IsRunning());
    EXPECT_EQ(Sunk(2), 0);
    EXPECT_TRUE(m_timer.IsShown()) << "the first race keeps its clock";
    EXPECT_EQ(m_timer.GetValue(), shown);
    EXPECT_TRUE(Node<LapNode>(0)->GetTracker().IsRunning());
}

TEST_F(LapCounterTest, AMissingCheckpointKeyShortensTheListAndTheLastIndex)
{
    RaceSpec spec;
    spec.m_laps = 1;
    // Key 3 resolves to nothing, so three checkpoints and the line remain: count 4, last index 3.
    // With one lap, the pass of the line ends the race.
    spec.m_missingKeys = {3};
    LapNode* const race = StartRace(spec);
    ASSERT_NE(race, nullptr);
    EXPECT_EQ(race->GetTracker().GetCheckpointCount(), 4);
    EXPECT_EQ(race->GetTracker().GetLastCheckpointIndex(), 3);
    // Checkpoint 3 is not on the list: 1, 2, 4 and the line make the lap.
    for (const float x : {100.0f, 200.0f, 400.0f})
        DriveTo(x);
    EXPECT_EQ(Sunk(1), 0);
    DriveTo(0.0f);
    EXPECT_EQ(Sunk(1), 1);
}

TEST_F(LapCounterTest, ARaceWithoutAVolumeToPassHasNoRacerAndShowsZeros)
{
    RaceSpec spec;
    spec.m_checkpointCount = 2;
    spec.m_missingKeys = {1, 2};
    // Both keys fail to resolve and there is no line, so the checkpoint list is empty.
    spec.m_startFinish = false;
    LapNode* const race = StartRace(spec);
    ASSERT_NE(race, nullptr);
    EXPECT_FALSE(race->GetTracker().IsRunning());
    EXPECT_FALSE(m_timer.IsShown());
    // Unlike a race that finds the clock taken, this one stays registered; it simply has nothing
    // to run.
    EXPECT_TRUE(race->IsRegistered());
    Steps(5);
    EXPECT_EQ(m_overlays.Values(71), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(Sunk(1), 0);
}

// The count property and the opponents actually placed are set apart, so a row can ask for more or
// fewer than exist; m_opponentsHeld is what the node must keep.
struct CountCase
{
    int32_t m_opponentCount;
    int32_t m_opponentsPlaced;
    int32_t m_opponentsHeld;
};

class OpponentCountTest : public LapCounterTest, public ::testing::WithParamInterface<CountCase>
{
};

TEST_P(OpponentCountTest, TheOpponentCountReadsAtMostFiveAndANegativeOneNone)
{
    const CountCase& row = GetParam();
    RaceSpec spec;
    spec.m_opponentCount = row.m_opponentCount;
    // Every opponent stands in checkpoint 1, ahead of the racer.
    spec.m_opponents.assign(size_t(row.m_opponentsPlaced), 100.0f);
    ASSERT_NE(StartRace(spec), nullptr);
    Step();
    EXPECT_EQ(Node<LapNode>(0)->GetOpponentCount(), row.m_opponentsHeld);
    // With all held opponents ahead the racer is last, so position and field size are both held +
    // 1: for {7, 6, 5} that is 6 of 6, for {-1, 1, 0} it is 1 of 1.
    EXPECT_EQ(m_overlays.Values(74), (std::vector<int32_t>{row.m_opponentsHeld + 1, row.m_opponentsHeld + 1, 0}));
}

INSTANTIATE_TEST_SUITE_P(Counts, OpponentCountTest,
                         ::testing::Values(CountCase{2, 2, 2}, CountCase{7, 6, 5}, CountCase{-1, 1, 0},
                                           CountCase{5, 5, 5}));

TEST_F(LapCounterTest, ACheckpointCountAboveThirtyReadsThirtyKeysAndTheLine)
{
    RaceSpec spec;
    spec.m_checkpointCount = 33;
    LapNode* const race = StartRace(spec);
    ASSERT_NE(race, nullptr);
    // Of the 33 asked for, 30 keys are read and the line is added after them: 31 entries, the last
    // at index 30.
    EXPECT_EQ(race->GetTracker().GetCheckpointCount(), 31);
    EXPECT_EQ(race->GetTracker().GetLastCheckpointIndex(), 30);
}

TEST_F(LapCounterTest, AStopMidRaceSwitchesTheReadOutsOffAndPutsTheClockAway)
{
    LapNode* const race = StartRace(RaceSpec{});
    ASSERT_NE(race, nullptr);
    // One checkpoint is passed first, so the next checkpoint reading 0 after the stop is a reset
    // and not just the starting value.
    DriveTo(100.0f);
    race->Stop();
    EXPECT_FALSE(AnyReadOutShown());
    EXPECT_FALSE(m_timer.IsShown());
    EXPECT_FALSE(race->GetTracker().IsRunning());
    EXPECT_EQ(race->GetTracker().GetNextCheckpoint(), 0);
    EXPECT_EQ(Sunk(1), 0);
}

TEST_F(LapCounterTest, DestroyingTheRunningRaceDoesWhatItsStopDoes)
{
    ASSERT_NE(StartRace(RaceSpec{}), nullptr);
    Step();
    // Confirms that something was on show, or the checks after the deactivation would prove
    // nothing.
    ASSERT_TRUE(AnyReadOutShown());
    m_system->DeactivateMission(*m_mission, false);
    EXPECT_FALSE(AnyReadOutShown());
    EXPECT_FALSE(m_timer.IsShown());
}

TEST_F(LapCounterTest, TheWatchReadsThePositionAndTheLapAsTheyChange)
{
    RaceSpec spec;
    spec.m_opponentCount = 1;
    spec.m_opponents = {100.0f};
    std::vector<MissionRecordSpec> actors;
    MissionRecordSpec counter = LapCounter(spec, actors);
    // Flags 0 leave kStopOnChange off, so a watch goes on reporting after its first change. Each
    // watch has its own wire list and sink: position 1 goes to the sink at index 3, lap 2 to the
    // one at index 5.
    const auto watch = [](int32_t condition, int32_t value, int32_t wires) {
        return LogicNode(
            "MNTYPE_HUD_LAP_COUNTER_WATCH",
            {LogicEnum("Condition", condition), LogicInteger("Value", value), FlagsProperty(0), LogicWires(wires)});
    };
    // Success and failure of each watch: start and stop the sink after it.
    ASSERT_NE(Build({std::move(counter), StartSink(), watch(1, 1, 1), StartSink(), watch(2, 2, 2), StartSink()},
                    {{{1, 2}}, {{1, 4}, {4, 4}}, {{1, 6}, {4, 6}}}, std::move(actors)),
              nullptr);
    Node<LapNode>(0)->Start();
    Node(2)->Start();
    Node(4)->Start();
    // At 40 the racer is still short of the opponent standing in checkpoint 1.
    DriveTo(40.0f);
    EXPECT_EQ(Sunk(3), 0) << "second";
    DriveTo(100.0f);
    DriveTo(150.0f);
    EXPECT_EQ(Sunk(3), 1) << "first";
    EXPECT_EQ(Sunk(5), 0);
    // The remaining checkpoints and then the line complete lap 1, which brings the lap watch to
    // its value of 2.
    for (const float x : {200.0f, 300.0f, 400.0f, 0.0f})
        DriveTo(x);
    EXPECT_EQ(Sunk(5), 1) << "lap 2";
    EXPECT_EQ(Sunk(3), 1) << "still first";
}
} // namespace
