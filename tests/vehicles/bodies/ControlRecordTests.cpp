/*
 * Pins down the rules for vehicle control records: when two count as equal, how a stun weakens
 * one, and when a recorder keeps or ignores what it is offered. A last table covers the lookup of
 * a physics level's collision group and body flags. The tables feed one row at a time to a shared
 * test body, while the recorder tests make several calls in order on one recorder, so their later
 * checks depend on the earlier ones. No state passes from one test to another.
 */
#include "vehicles/bodies/ControlRecorder.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "vehicles/bodies/VehiclePhysicsLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
// Lets a table row name the value it shifts as plain data; `ControlMatchFieldOf` turns it into the
// record's member.
enum EControlMatchField
{
    EControlMatchField_Drive,
    EControlMatchField_Steer,
    EControlMatchField_BurnOut,
    EControlMatchField_Horn,
    EControlMatchField_Lean,
};

struct ControlMatchCase
{
    const char* m_name;
    EControlMatchField m_field;
    // Signed offset added to the offered record's field; the other fields stay equal.
    float m_apart;
    bool m_matches;
};

// Returns a reference so that the caller can shift the chosen field in place.
float& ControlMatchFieldOf(VehicleControlRecord& record, EControlMatchField field)
{
    switch (field)
    {
    case EControlMatchField_Drive:
        return record.m_drive;
    case EControlMatchField_Steer:
        return record.m_steer;
    case EControlMatchField_BurnOut:
        return record.m_burnOut;
    case EControlMatchField_Horn:
        return record.m_horn;
    case EControlMatchField_Lean:
        // Leaves the switch for the shared return below, so the function returns a reference on
        // each path without a default case.
        break;
    }
    return record.m_lean;
}

class ControlRecordMatchTable : public testing::TestWithParam<ControlMatchCase>
{
};
} // namespace

// Each of the five values matches while it lies less than 0.0625 from the other record's, both ways.
TEST_P(ControlRecordMatchTable, ValuesMatchOnlyWhenCloserThanTheTolerance)
{
    const ControlMatchCase& row = GetParam();
    VehicleControlRecord stored;
    // These values and 0.0625 are exact in binary, so the boundary rows really land on the
    // tolerance: steer −0.25 + 0.0625 is −0.1875, exactly 0.0625 away. Values such as 0.1 would
    // round and could fall on either side.
    stored.m_drive = 0.5f;
    stored.m_steer = -0.25f;
    stored.m_burnOut = 0.125f;
    stored.m_lean = 0.25f;
    VehicleControlRecord offered = stored;
    ControlMatchFieldOf(offered, row.m_field) += row.m_apart;
    EXPECT_EQ(ControlRecordsMatch(stored, offered), row.m_matches);
    // The swapped order catches a comparison that forgets the sign: a difference of −0.0625 is
    // below the tolerance unless its absolute value is taken.
    EXPECT_EQ(ControlRecordsMatch(offered, stored), row.m_matches);
}

// Exact rows prove that the limit itself doesn't match, and the 0.0624 rows that values just under
// it do. For drive, 0.5 − 0.0625 = 0.4375 is refused, while 0.5 + 0.0624 = 0.5624 is accepted.
INSTANTIATE_TEST_SUITE_P(
    Fields, ControlRecordMatchTable,
    testing::Values(ControlMatchCase{"SteerExactlyToleranceApart", EControlMatchField_Steer, 0.0625f, false},
                    ControlMatchCase{"SteerJustInside", EControlMatchField_Steer, 0.0624f, true},
                    ControlMatchCase{"SteerJustInsideBelow", EControlMatchField_Steer, -0.0624f, true},
                    ControlMatchCase{"DriveExactlyToleranceApart", EControlMatchField_Drive, -0.0625f, false},
                    ControlMatchCase{"DriveJustInside", EControlMatchField_Drive, 0.0624f, true},
                    ControlMatchCase{"BurnOutApart", EControlMatchField_BurnOut, 0.0625f, false},
                    ControlMatchCase{"HornPressed", EControlMatchField_Horn, 1.0f, false},
                    ControlMatchCase{"LeanApart", EControlMatchField_Lean, 0.0625f, false},
                    ControlMatchCase{"LeanJustInside", EControlMatchField_Lean, 0.0624f, true}),
    [](const testing::TestParamInfo<ControlMatchCase>& entry) { return std::string(entry.param.m_name); });

TEST(ControlRecordMatch, BoostAndActionAreNotComparedButHandbrakeAndReversingAre)
{
    VehicleControlRecord stored;
    stored.m_steer = 0.5f;
    VehicleControlRecord offered = stored;
    // Steer moves too, but stays inside the tolerance, so the match also shows that small drift
    // and the two uncompared fields together don't add up to a difference.
    offered.m_steer += 0.0624f;
    offered.m_boost = 1;
    offered.m_action = 1;
    EXPECT_TRUE(ControlRecordsMatch(stored, offered));

    // Each flag is set on a fresh copy of `stored`, so it alone can cause the mismatch.
    VehicleControlRecord braking = stored;
    braking.m_handbrake = 1;
    EXPECT_FALSE(ControlRecordsMatch(stored, braking));
    VehicleControlRecord reversing = stored;
    reversing.m_reversing = 1;
    EXPECT_FALSE(ControlRecordsMatch(stored, reversing));
}

// Comparisons with NaN are false, so "closer than the tolerance" fails. Turning the condition
// round to reject "at least the tolerance" would let NaN match.
TEST(ControlRecordMatch, AValueThatIsNotANumberMatchesNothing)
{
    VehicleControlRecord stored;
    VehicleControlRecord offered;
    offered.m_drive = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(ControlRecordsMatch(stored, offered));
    // Even a record compared with itself fails, which rules out a shortcut for identical objects.
    EXPECT_FALSE(ControlRecordsMatch(offered, offered));
}

namespace
{
struct ControlLossCase
{
    const char* m_name;
    float m_stunTimer;
    float m_stunTotal;
    // Goes into both drive and burn-out, and `m_expected` is checked against both.
    float m_value;
    float m_expected;
};

class ControlLossTable : public testing::TestWithParam<ControlLossCase>
{
};
} // namespace

// Drive and burn-out are scaled by 1 − timer / total, but never raised: a negative value stays.
TEST_P(ControlLossTable, ScalesDriveAndBurnOutDownOnly)
{
    const ControlLossCase& row = GetParam();
    VehicleControlRecord record;
    record.m_drive = row.m_value;
    record.m_burnOut = row.m_value;
    // Steer isn't part of the loss and must come out exactly as it went in.
    record.m_steer = 0.75f;
    ApplyControlLoss(record, row.m_stunTimer, row.m_stunTotal);
    EXPECT_FLOAT_EQ(record.m_drive, row.m_expected);
    EXPECT_FLOAT_EQ(record.m_burnOut, row.m_expected);
    EXPECT_EQ(record.m_steer, 0.75f);
}

// Timer 0.5 of total 2 gives the factor 1 − 0.25 = 0.75, so 1 becomes 0.75. For −1 the product
// −0.75 would be higher than the value, so −1 stays. A full timer gives factor 0 and a spent one
// factor 1. A total of 0 must leave the value alone, since the division would have no usable
// result.
INSTANTIATE_TEST_SUITE_P(
    Stun, ControlLossTable,
    testing::Values(ControlLossCase{"FullDriveQuarterIntoTheStun", 0.5f, 2.0f, 1.0f, 0.75f},
                    ControlLossCase{"FullReverseStays", 0.5f, 2.0f, -1.0f, -1.0f},
                    ControlLossCase{"HalfDriveAtTheStart", 2.0f, 2.0f, 0.5f, 0.0f},
                    ControlLossCase{"TimerRunOut", 0.0f, 2.0f, 1.0f, 1.0f},
                    ControlLossCase{"TotalRunOut", 0.5f, 0.0f, 1.0f, 1.0f}),
    [](const testing::TestParamInfo<ControlLossCase>& entry) { return std::string(entry.param.m_name); });

TEST(ControlRecorderRecord, StoresOnlyRecordsThatDifferWhileInsideTheWindow)
{
    ControlRecorder recorder;
    VehicleControlRecord close;
    // Compared with the new recorder's steer of 0, this is just inside the tolerance, so the
    // record is dropped.
    close.m_steer = 0.0624f;
    recorder.Record(close);
    EXPECT_EQ(recorder.GetLastRecord().m_steer, 0.0f) << "a matching record replaced the stored one";

    VehicleControlRecord apart;
    apart.m_steer = 0.0625f;
    apart.m_boost = 1;
    recorder.Record(apart);
    EXPECT_EQ(recorder.GetLastRecord().m_steer, 0.0625f);
    // Boost takes no part in the comparison, yet it arrives with the rest: a differing record is
    // stored whole.
    EXPECT_EQ(recorder.GetLastRecord().m_boost, 1);

    VehicleControlRecord later;
    later.m_drive = 1.0f;
    // The window excludes its end: a time equal to `kRecordWindow` already stores nothing. The
    // same record is accepted at 0.06, so time alone makes the difference.
    recorder.SetTime(ControlRecorder::kRecordWindow);
    recorder.Record(later);
    EXPECT_EQ(recorder.GetLastRecord().m_drive, 0.0f) << "stored outside the time window";
    recorder.SetTime(0.06f);
    recorder.Record(later);
    EXPECT_EQ(recorder.GetLastRecord().m_drive, 1.0f);
}

TEST(ControlRecorderRecord, AReplayingRecorderKeepsWhatItHolds)
{
    ControlRecorder recorder;
    // Damage and part are recorded before the switch to replaying, so the checks can tell values
    // that are held from values that were never set.
    recorder.RecordDamage(0.25f);
    recorder.RecordPart(3, 0.5f, 0.125f, 2);
    recorder.SetMode(ControlRecorder::EMode_Replaying);

    VehicleControlRecord record;
    record.m_drive = 1.0f;
    recorder.Record(record);
    recorder.RecordDamage(0.75f);
    recorder.RecordPart(3, 1.0f, 1.0f, 4);

    // No control record was stored before the switch, so drive still has its initial 0.
    EXPECT_EQ(recorder.GetLastRecord().m_drive, 0.0f);
    EXPECT_EQ(recorder.GetDamage(), 0.25f);
    EXPECT_EQ(recorder.GetPart(3).m_sideDamageA, 0.5f);
    EXPECT_EQ(recorder.GetPart(3).m_sideDamageB, 0.125f);
    EXPECT_EQ(recorder.GetPart(3).m_state, 2);
    EXPECT_EQ(recorder.GetPart(3).m_zero, 0);
}

TEST(ControlRecorderRecord, PartSlotsOutsideTheTwentyAreIgnored)
{
    ControlRecorder recorder;
    // One slot below the range and one just past it; the call after them shows that the last slot
    // is still accepted.
    recorder.RecordPart(-1, 1.0f, 1.0f, 1);
    recorder.RecordPart(ControlRecorder::kPartCount, 1.0f, 1.0f, 1);
    recorder.RecordPart(ControlRecorder::kPartCount - 1, 0.5f, 0.5f, 3);
    // An index of −1 clamped to 0, or one past the end wrapped round to 0, would show up here as
    // state 1.
    for (int32_t slot = 0; slot < ControlRecorder::kPartCount - 1; ++slot)
        EXPECT_EQ(recorder.GetPart(slot).m_state, 0) << "slot " << slot;
    EXPECT_EQ(recorder.GetPart(ControlRecorder::kPartCount - 1).m_state, 3);
}

namespace
{
struct PhysicsLevelCase
{
    int32_t m_level;
    bool m_playerSettings;
    bool m_found;
    // Read only for rows with `m_found` set; the rows without it carry 0 as a filler.
    int32_t m_group;
};

class PhysicsLevelTable : public testing::TestWithParam<PhysicsLevelCase>
{
};

std::string PhysicsLevelCaseName(const testing::TestParamInfo<PhysicsLevelCase>& entry)
{
    const int32_t level = entry.param.m_level;
    // A minus sign isn't allowed in a GoogleTest name, so −1 becomes "LevelMinus1". The suffix
    // below keeps the two rows for level 7 apart.
    std::string name = level < 0 ? "LevelMinus" + std::to_string(-level) : "Level" + std::to_string(level);
    return entry.param.m_playerSettings ? name + "WithPlayerSwitch" : name;
}
} // namespace

TEST_P(PhysicsLevelTable, GivesTheLevelsGroupAndFlagsOrNothingOutsideTheTable)
{
    const PhysicsLevelCase& row = GetParam();
    // The group starts at −1, which no row expects, so a write made on a failed lookup would be
    // noticed.
    VehiclePhysicsLevelSettings settings{-1, 0};
    EXPECT_EQ(FindVehiclePhysicsLevel(row.m_level, row.m_playerSettings, settings), row.m_found);
    if (!row.m_found)
    {
        EXPECT_EQ(settings.m_collisionGroup, -1) << "written for a level outside the table";
        return;
    }
    EXPECT_EQ(settings.m_collisionGroup, row.m_group);
    // The flags are the same for each level that is found; the group is what varies.
    EXPECT_EQ(settings.m_bodyFlags, 207u);
}

// The player switch overrides the level: 7 gives group 5 without it and 1 with it. It applies
// outside the table too, so 9 is found with the switch and not without. Levels 8 and 9 mark the
// upper edge, 0 and −1 the lower.
INSTANTIATE_TEST_SUITE_P(Levels, PhysicsLevelTable,
                         testing::Values(PhysicsLevelCase{0, false, true, 7}, PhysicsLevelCase{1, false, true, 1},
                                         PhysicsLevelCase{2, false, true, 7}, PhysicsLevelCase{6, false, true, 7},
                                         PhysicsLevelCase{7, false, true, 5}, PhysicsLevelCase{8, false, true, 5},
                                         PhysicsLevelCase{9, false, false, 0}, PhysicsLevelCase{-1, false, false, 0},
                                         PhysicsLevelCase{7, true, true, 1}, PhysicsLevelCase{9, true, true, 1}),
                         PhysicsLevelCaseName);
