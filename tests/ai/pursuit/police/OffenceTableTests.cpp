// The offence rows' timing (latch, hold, repeat) for every row of the three tables, and the felony
// raise rule.
#include "ai/pursuit/police/OffenceTables.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct RowRun
{
    std::vector<int32_t> m_fired;
    std::vector<bool> m_latched;
};

/// Steps a row's event: one quiet step first (as every step of the game evaluates it), then the
/// raw flag on for `rawSteps`, then off, `steps` in all after the quiet one.
RowRun RunRow(const OffenceRule& rule, int32_t rawSteps, int32_t steps)
{
    OffenceEvent event;
    StepOffenceEvent(event, rule);
    RowRun run;
    for (int32_t step = 0; step < steps; ++step)
    {
        event.m_raw = step < rawSteps ? 1 : 0;
        if (StepOffenceEvent(event, rule))
            run.m_fired.push_back(step);
        run.m_latched.push_back(event.m_latched != 0);
        EXPECT_EQ(event.m_raw, 0) << "the raw flag is consumed";
    }
    return run;
}
} // namespace

TEST(OffenceTables, EveryRowLatchesHoldsAndRepeatsByItsTimings)
{
    for (const EOffenceTable table : {EOffenceTable_Traffic, EOffenceTable_OnFoot, EOffenceTable_FromVehicle})
    {
        const std::span<const OffenceRule> rules = GetOffenceTable(table);
        for (size_t row = 0; row < rules.size(); ++row)
        {
            const OffenceRule& rule = rules[row];
            SCOPED_TRACE(testing::Message() << "table " << table << " row " << row);
            if (rule.m_onsetDelay == 0)
            {
                // One step of the raw flag latches at once, fires, and lets go after the hold.
                const RowRun once = RunRow(rule, 1, rule.m_holdTime + 3);
                ASSERT_FALSE(once.m_fired.empty());
                EXPECT_EQ(once.m_fired.front(), 0);
                EXPECT_TRUE(once.m_latched[rule.m_holdTime]);
                EXPECT_FALSE(once.m_latched[rule.m_holdTime + 1]);
            }
            else
            {
                // The raw flag must stay on for onset + 1 steps in a row.
                const RowRun shortRun = RunRow(rule, rule.m_onsetDelay, rule.m_onsetDelay + 2);
                EXPECT_TRUE(shortRun.m_fired.empty());
                const RowRun held = RunRow(rule, rule.m_onsetDelay + 1, rule.m_onsetDelay + 1);
                EXPECT_FALSE(held.m_latched[rule.m_onsetDelay - 1]);
                ASSERT_EQ(held.m_fired.size(), 1u);
                EXPECT_EQ(held.m_fired.front(), rule.m_onsetDelay);
            }
            // While latched the row fires again after the repeat interval (the latching step counts
            // down once), then every interval + 1 steps (firing reloads without counting); the
            // hour-long interval fires once.
            const int32_t span = std::min(rule.m_repeatInterval, 480) * 2 + 2;
            const RowRun latched = RunRow(rule, rule.m_onsetDelay + span, rule.m_onsetDelay + span);
            if (rule.m_repeatInterval == 432000)
            {
                EXPECT_EQ(latched.m_fired.size(), 1u);
                continue;
            }
            ASSERT_EQ(latched.m_fired.size(), 3u);
            EXPECT_EQ(latched.m_fired[1] - latched.m_fired[0], rule.m_repeatInterval);
            EXPECT_EQ(latched.m_fired[2] - latched.m_fired[1], rule.m_repeatInterval + 1);
        }
    }
}

TEST(OffenceTables, TheTablesHoldTheirRowCounts)
{
    EXPECT_EQ(GetOffenceTable(EOffenceTable_Traffic).size(), 17u);
    EXPECT_EQ(GetOffenceTable(EOffenceTable_OnFoot).size(), 18u);
    EXPECT_EQ(GetOffenceTable(EOffenceTable_FromVehicle).size(), 10u);
}

TEST(OffenceTables, RowsHoldTheirTimingsAndRaises)
{
    // A few rows of each table, written out whole: the timing tests above read the rows
    // themselves, so these are what pins the numbers.
    struct Case
    {
        EOffenceTable m_table;
        int32_t m_row;
        OffenceRule m_rule;
    };
    const Case cases[] = {
        {EOffenceTable_Traffic, 0, {0, 240, 480, 5, 5, 50}},
        {EOffenceTable_Traffic, 3, {0, 120, 480, 50, 10, 100}},
        {EOffenceTable_Traffic, 5, {0, 120, 480, 50, 20, 100}},
        {EOffenceTable_Traffic, 9, {240, 30, 480, 5, 5, 40}},
        {EOffenceTable_Traffic, 11, {0, 120, 432000, 5, 5, 30}},
        {EOffenceTable_Traffic, 15, {300, 30, 480, 5, 5, 50}},
        {EOffenceTable_Traffic, 16, {0, 120, 120, 0, 1, 20}},
        {EOffenceTable_OnFoot, 0, {0, 120, 432000, 25, 0, 25}},
        {EOffenceTable_OnFoot, 4, {0, 120, 360, 100, 0, 100}},
        {EOffenceTable_OnFoot, 10, {0, 240, 480, 5, 2, 10}},
        {EOffenceTable_OnFoot, 12, {0, 120, 120, 35, 10, 90}},
        {EOffenceTable_OnFoot, 15, {0, 2400, 432000, 20, 5, 100}},
        {EOffenceTable_OnFoot, 17, {0, 2400, 432000, 100, 0, 100}},
        {EOffenceTable_FromVehicle, 2, {0, 120, 360, 25, 2, 60}},
        {EOffenceTable_FromVehicle, 8, {0, 120, 120, 50, 20, 100}},
        {EOffenceTable_FromVehicle, 9, {0, 120, 120, 40, 5, 100}},
    };
    for (const Case& c : cases)
    {
        const OffenceRule& rule = GetOffenceTable(c.m_table)[static_cast<size_t>(c.m_row)];
        SCOPED_TRACE(testing::Message() << "table " << c.m_table << " row " << c.m_row);
        EXPECT_EQ(rule.m_onsetDelay, c.m_rule.m_onsetDelay);
        EXPECT_EQ(rule.m_holdTime, c.m_rule.m_holdTime);
        EXPECT_EQ(rule.m_repeatInterval, c.m_rule.m_repeatInterval);
        EXPECT_EQ(rule.m_floorPercent, c.m_rule.m_floorPercent);
        EXPECT_EQ(rule.m_stepPercent, c.m_rule.m_stepPercent);
        EXPECT_EQ(rule.m_capPercent, c.m_rule.m_capPercent);
    }
}

TEST(OffenceTables, ARaiseJumpsToTheFloorStepsOrStopsAtTheCap)
{
    const OffenceRule& killedOfficer = GetOffenceTable(EOffenceTable_OnFoot)[EFootOffence_ShotKilledOfficer];
    struct Case
    {
        float m_from;
        float m_to;
        bool m_changed;
    };
    for (const Case& c : {Case{0.10f, 0.50f, true}, Case{0.45f, 0.65f, true}, Case{1.0f, 1.0f, false},
                          Case{0.95f, 1.0f, true}, Case{0.0f, 0.5f, true}})
    {
        float value = c.m_from;
        EXPECT_EQ(RaiseFelonyByRule(value, killedOfficer), c.m_changed) << c.m_from;
        EXPECT_NEAR(value, c.m_to, 1e-6f) << c.m_from;
    }
    // A row of cap 30 leaves 0.30 alone.
    float capped = 0.30f;
    EXPECT_FALSE(RaiseFelonyByRule(capped, GetOffenceTable(EOffenceTable_Traffic)[ETrafficOffence_Skid]));
    EXPECT_FLOAT_EQ(capped, 0.30f);
}
