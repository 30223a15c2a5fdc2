/*
 * Checks the stored form of a vehicle's state at two levels. First the codec is held against bytes
 * laid out by hand: a 12-byte record header, optional dynamics, then a body block made of a
 * 28-byte base, an optional 40-byte damage summary and optional 24-byte crack counts. A table then
 * damages one good block in many ways and states what the reader must still deliver. After that a
 * real vehicle is changed, written and read back, which shows when the optional blocks appear, how
 * a summary spreads over the parts and what a damage message fills in.
 */
#include "tests/vehicles/bodies/PartsTestVehicle.h"
#include "vehicles/bodies/VehicleDamageRecord.h"
#include "vehicles/bodies/VehicleMessage.h"
#include "vehicles/bodies/VehicleStateRecord.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace
{
/// Little-endian bytes made by hand, so that the codec is checked against the layout, not itself.
class StateRecordBytes
{
public:
    // The wider writers all end up here, and each returns the object itself so that a layout can
    // be written as one chain.
    StateRecordBytes& U8(uint8_t value)
    {
        m_bytes.push_back(value);
        return *this;
    }
    StateRecordBytes& U16(uint16_t value)
    {
        // Low byte first: 0x1234 becomes 0x34, 0x12. U32 builds on this with the low half first,
        // which keeps the order independent of the machine's own.
        return U8(uint8_t(value & 0xFF)).U8(uint8_t(value >> 8));
    }
    StateRecordBytes& U32(uint32_t value)
    {
        return U16(uint16_t(value & 0xFFFF)).U16(uint16_t(value >> 16));
    }
    // Stores the exact bit pattern, so the later comparison is between bytes and needs no
    // tolerance.
    StateRecordBytes& F32(float value) { return U32(std::bit_cast<uint32_t>(value)); }
    StateRecordBytes& Zeros(size_t count)
    {
        m_bytes.insert(m_bytes.end(), count, 0);
        return *this;
    }
    std::vector<uint8_t> m_bytes;
};

/// The body block of a damaged car as laid out by hand: paint 5, tint (0.5, 0.25, 1), limit 0.75,
/// damage 0.4 and 0.1, a summary and crack counts 9 and 8 on parts 0 and 3.
std::vector<uint8_t> StateRecordDamagedBlock()
{
    StateRecordBytes bytes;
    // The header word holds, from the low byte up, version 7, base size 0x1C = 28, and 0x17: the
    // two low bits announce the summary and the crack counts, and paint 5 sits above them as 5 <<
    // 2 = 0x14. The six floats then fill bytes 4 to 27.
    bytes.U32(0x00171C07u).F32(0.5f).F32(0.25f).F32(1.0f).F32(0.75f).F32(0.4f).F32(0.1f);
    // The summary starts at byte 28 with its own version and size, 3 and 40. Its floats begin at
    // 32, the detached mask lies at 48, the wheel mask at 52 and the impact sum at 56.
    bytes.U8(3).U8(40).U16(0).F32(0.8f).F32(0.6f).F32(0.2f).F32(0.1f).U32(0x12u).U16(0x0004).U16(0x0001).F32(1.5f);
    bytes.U32(0x40u).U32(0x80u);
    // The counts block starts at 28 + 40 = 68 and is 24 bytes long, four of header and twenty of
    // counts, which brings the total to 92.
    bytes.U8(2).U8(24).U16(0).U8(9).U8(0).U8(0).U8(8).Zeros(16);
    return bytes.m_bytes;
}

// Must describe the same car as the hand-made bytes above; a value changed in one has to be
// changed in the other.
VehicleBodyState StateRecordDamagedState()
{
    VehicleBodyState state;
    state.m_paintIndex = 5;
    state.m_tint[0] = 0.5f;
    state.m_tint[1] = 0.25f;
    state.m_tint[2] = 1.0f;
    state.m_limit = 0.75f;
    state.m_damage = 0.4f;
    state.m_damageExtra = 0.1f;
    state.m_hasSummary = true;
    state.m_summary = DamageSummary{0.8f, 0.6f, 0.2f, 0.1f, 0x12u, 0x0004, 0x0001, 1.5f, 0x40u, 0x80u};
    state.m_hasCrackCounts = true;
    state.m_crackCounts.m_counts[0] = 9;
    state.m_crackCounts.m_counts[3] = 8;
    return state;
}

// Compares through the writer, so a field that never reaches the bytes would not show a
// difference. The version is compared directly as well.
void ExpectSameBodyState(const VehicleBodyState& a, const VehicleBodyState& b)
{
    std::vector<uint8_t> first(a.GetSize());
    std::vector<uint8_t> second(b.GetSize());
    WriteVehicleBodyState(a, first);
    WriteVehicleBodyState(b, second);
    EXPECT_EQ(first, second);
    EXPECT_EQ(a.m_version, b.m_version);
}
} // namespace

TEST(VehicleStateRecordCodec, WritesEveryFieldAtItsOffset)
{
    const VehicleBodyState state = StateRecordDamagedState();
    EXPECT_EQ(state.GetSize(), 92u);
    // Filled with 0xEE rather than zero, so that a byte the writer skips stands out, including the
    // padding that has to be written as 0.
    std::vector<uint8_t> written(92, 0xEE);
    EXPECT_EQ(WriteVehicleBodyState(state, written), 92u);
    EXPECT_EQ(written, StateRecordDamagedBlock());

    // One byte less than needed: the writer has to check the full size before it stores anything,
    // and reports 0.
    std::vector<uint8_t> small(91, 0xEE);
    EXPECT_EQ(WriteVehicleBodyState(state, small), 0u);
    EXPECT_EQ(small, std::vector<uint8_t>(91, 0xEE)) << "nothing is written into a destination too small";
}

TEST(VehicleStateRecordCodec, ReadsBackWhatItWrote)
{
    const VehicleBodyState read = ReadVehicleBodyState(StateRecordDamagedBlock());
    EXPECT_EQ(read.m_paintIndex, 5);
    EXPECT_FLOAT_EQ(read.m_tint[1], 0.25f);
    EXPECT_FLOAT_EQ(read.m_limit, 0.75f);
    EXPECT_TRUE(read.m_hasSummary);
    EXPECT_EQ(read.m_summary.m_detachedMask, 0x12u);
    EXPECT_EQ(read.m_summary.m_wheelLostMask, 4);
    EXPECT_EQ(read.m_summary.m_glassLevel2Mask, 0x80u);
    EXPECT_TRUE(read.m_hasCrackCounts);
    // The sum of the two counts in the block, 9 + 8.
    EXPECT_EQ(read.m_crackCounts.GetTotal(), 17);
    ExpectSameBodyState(read, StateRecordDamagedState());
}

TEST(VehicleStateRecordCodec, NoPaintSetsBit22AndNoPaintBits)
{
    VehicleBodyState state;
    state.m_paintIndex = VehicleBodyState::kNoPaint;
    state.m_wrecked = true;
    // The third byte is 0xC0: bit 22 for no paint and bit 23 for wrecked, with the paint bits 18
    // to 21 left at zero. Paint 3 below gives 3 << 2 = 0x0C in the same byte.
    EXPECT_EQ(state.MakeHeaderWord(), 0x00C01C07u);
    state.m_paintIndex = 3;
    state.m_wrecked = false;
    EXPECT_EQ(state.MakeHeaderWord(), 0x000C1C07u);
}

TEST(VehicleStateRecordCodec, AWholeRecordWithoutDynamicsHasTheBodyAtTwelve)
{
    const VehicleBodyState state = StateRecordDamagedState();
    std::vector<uint8_t> record(12 + 92);
    // The motion word 0x1234 is passed in but must not be stored: without dynamics the header
    // holds 0xFFFF both for it and for the dynamics offset.
    ASSERT_EQ(WriteVehicleStateRecord(record, {}, 0x1234, state), 104u);
    StateRecordBytes header;
    header.U8(4).U8(12).U16(0xFFFF).U16(0xFFFF).U16(12).U32(0);
    EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.begin() + 12), header.m_bytes);

    VehicleStateRecord view;
    ASSERT_TRUE(ReadVehicleStateRecord(record, view));
    EXPECT_TRUE(view.m_dynamics.empty());
    EXPECT_EQ(view.m_body.size(), 92u);
    ExpectSameBodyState(ReadVehicleBodyState(view.m_body), state);
}

TEST(VehicleStateRecordCodec, AWholeRecordWithDynamicsPutsTheBodyAfterThem)
{
    const std::vector<uint8_t> dynamics = {1, 2, 3, 4, 5, 6};
    std::vector<uint8_t> record(GetVehicleStateRecordSize(dynamics.size(), VehicleBodyState{}));
    // The body follows directly after the six dynamics bytes, at 12 + 6 = 18. The offset is not
    // rounded up, so the floats in the body need not lie on a multiple of four.
    ASSERT_EQ(record.size(), 12u + 6u + 28u);
    ASSERT_EQ(WriteVehicleStateRecord(record, dynamics, 52, VehicleBodyState{}), record.size());
    StateRecordBytes header;
    // After the two size bytes come the motion word 52, the dynamics offset 12 and the body offset
    // 18.
    header.U8(4).U8(12).U16(52).U16(12).U16(18).U32(0);
    EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.begin() + 12), header.m_bytes);
    VehicleStateRecord view;
    ASSERT_TRUE(ReadVehicleStateRecord(record, view));
    EXPECT_EQ(std::vector<uint8_t>(view.m_dynamics.begin(), view.m_dynamics.end()), dynamics);
    EXPECT_EQ(view.m_body.size(), 28u);
}

namespace
{
/// A stored body block from outside, changed by the case, and what must be read of it.
struct StateRecordReadCase
{
    const char* m_name;
    // A plain function pointer, so the lambdas in the table cannot capture anything. It gets a
    // fresh copy of the damaged block each time and may resize it.
    void (*m_change)(std::vector<uint8_t>& bytes);
    void (*m_check)(const VehicleBodyState& state);
};

// Writes the float low byte first, matching the stored layout. It does not check the length, so
// four bytes must exist from the given position on.
void StateRecordSetFloat(std::vector<uint8_t>& bytes, size_t at, float value)
{
    const uint32_t word = std::bit_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(word >> (8 * i));
}

// What must come out when the base block cannot be used at all: the values of a fresh state, even
// where the bytes still hold paint 5 and both optional blocks.
void StateRecordExpectDefaults(const VehicleBodyState& state)
{
    EXPECT_EQ(state.m_version, 7);
    EXPECT_EQ(state.m_paintIndex, 0);
    EXPECT_FLOAT_EQ(state.m_tint[0], 1.0f);
    EXPECT_FLOAT_EQ(state.m_limit, 1.0f);
    EXPECT_EQ(state.m_damage, 0.0f);
    EXPECT_FALSE(state.m_hasSummary);
    EXPECT_FALSE(state.m_hasCrackCounts);
}

// The offsets used here follow the good block: base at 0, summary at 28, counts at 68, with the
// size of each block in its second byte. The first four cases leave no usable base, since a size
// of 0 or 1 does not even cover the size byte itself.
const StateRecordReadCase kStateRecordReadCases[] = {
    {"Empty", [](std::vector<uint8_t>& b) { b.clear(); }, StateRecordExpectDefaults},
    {"OneByte", [](std::vector<uint8_t>& b) { b.resize(1); }, StateRecordExpectDefaults},
    {"BaseSizeZero", [](std::vector<uint8_t>& b) { b[1] = 0; }, StateRecordExpectDefaults},
    {"BaseSizeOne", [](std::vector<uint8_t>& b) { b[1] = 1; }, StateRecordExpectDefaults},
    {"CutInsideTheTint",
     [](std::vector<uint8_t>& b) { b.resize(10); },
     [](const VehicleBodyState& s) {
         // Ten bytes hold the header word and the first tint whole, but just half of the second
         // tint at 8 to 11. The header still announces a summary, yet nothing lies at byte 28, so
         // none is reported.
         EXPECT_EQ(s.m_paintIndex, 5);
         EXPECT_FLOAT_EQ(s.m_tint[0], 0.5f);
         EXPECT_FLOAT_EQ(s.m_tint[1], 1.0f) << "a float cut short keeps its default";
         EXPECT_FLOAT_EQ(s.m_limit, 1.0f);
         EXPECT_FALSE(s.m_hasSummary);
     }},
    {"BaseSizeTwentyLeavesTheDamagesAtTheirDefaults",
     [](std::vector<uint8_t>& b) { b[1] = 20; },
     [](const VehicleBodyState& s) {
         // The limit at 16 to 19 is the last field inside a base of 20, so the damage at 20 is no
         // longer read as such. The same bytes now stand where the summary is looked for, and the
         // float 0.4 puts 0xCC, a usable size, at byte 21.
         EXPECT_FLOAT_EQ(s.m_limit, 0.75f);
         EXPECT_EQ(s.m_damage, 0.0f);
         EXPECT_TRUE(s.m_hasSummary) << "the summary is found 20 bytes on, whatever lies there";
     }},
    {"NonFiniteFloatsReadAsDefaults",
     [](std::vector<uint8_t>& b) {
         // Bytes 4, 16 and 20 are the first tint, the limit and the damage; 28 + 4 and 28 + 28 are
         // the first front value and the impact sum of the summary.
         StateRecordSetFloat(b, 4, std::numeric_limits<float>::infinity());
         StateRecordSetFloat(b, 16, std::numeric_limits<float>::quiet_NaN());
         StateRecordSetFloat(b, 20, -std::numeric_limits<float>::infinity());
         StateRecordSetFloat(b, 28 + 4, std::numeric_limits<float>::quiet_NaN());
         StateRecordSetFloat(b, 28 + 28, std::numeric_limits<float>::infinity());
     },
     [](const VehicleBodyState& s) {
         // Each bad float falls back to its own default, 1 for tint and limit and 0 for the rest,
         // while its neighbours are still read: the second front value stays 0.6.
         EXPECT_FLOAT_EQ(s.m_tint[0], 1.0f);
         EXPECT_FLOAT_EQ(s.m_limit, 1.0f);
         EXPECT_EQ(s.m_damage, 0.0f);
         EXPECT_EQ(s.m_summary.m_frontA, 0.0f);
         EXPECT_EQ(s.m_summary.m_impactSum, 0.0f);
         EXPECT_FLOAT_EQ(s.m_summary.m_frontB, 0.6f);
     }},
    {"SummarySizeZeroEndsTheWalk",
     [](std::vector<uint8_t>& b) { b[28 + 1] = 0; },
     [](const VehicleBodyState& s) {
         // The counts are found by stepping over the summary's size, so with a size of 0 there is
         // no next position to trust and both blocks are dropped. The base before them is kept.
         EXPECT_FALSE(s.m_hasSummary);
         EXPECT_FALSE(s.m_hasCrackCounts);
         EXPECT_FLOAT_EQ(s.m_damage, 0.4f);
     }},
    {"SummarySizeOneEndsTheWalk", [](std::vector<uint8_t>& b) { b[28 + 1] = 1; },
     [](const VehicleBodyState& s) { EXPECT_FALSE(s.m_hasCrackCounts); }},
    {"SummaryCutShortKeepsItsDefaultsForTheMissingBytes",
     [](std::vector<uint8_t>& b) { b.resize(28 + 20); },
     [](const VehicleBodyState& s) {
         // The cut at 48 falls right after the fourth float, at 44 to 47, and right before the
         // detached mask. The summary is still reported, with its missing fields at their
         // defaults.
         EXPECT_TRUE(s.m_hasSummary);
         EXPECT_FLOAT_EQ(s.m_summary.m_rearB, 0.1f);
         EXPECT_EQ(s.m_summary.m_detachedMask, 0u) << "the mask was cut off";
         EXPECT_FALSE(s.m_hasCrackCounts);
     }},
    {"BaseSizePastTheEndFindsNothingAfterIt",
     [](std::vector<uint8_t>& b) { b[1] = 250; },
     [](const VehicleBodyState& s) {
         // The base fields are all there, so they are read as usual. The summary would start at
         // 250, beyond the 92 bytes, and is therefore missing despite its header bit.
         EXPECT_FLOAT_EQ(s.m_damageExtra, 0.1f);
         EXPECT_FALSE(s.m_hasSummary);
     }},
    {"ShortSummaryPutsTheCountsAfterItsOwnSize",
     [](std::vector<uint8_t>& b) {
         // A summary of 8 bytes has room for its header and one float. Erasing bytes 36 to 67
         // moves the counts to 28 + 8 = 36, where a reader that steps by the stored size finds
         // them, and one that steps by a fixed 40 does not.
         b[28 + 1] = 8;
         b.erase(b.begin() + 28 + 8, b.begin() + 28 + 40);
     },
     [](const VehicleBodyState& s) {
         EXPECT_FLOAT_EQ(s.m_summary.m_frontB, 0.0f) << "beyond its size the summary keeps its defaults";
         EXPECT_FLOAT_EQ(s.m_summary.m_frontA, 0.8f);
         EXPECT_EQ(s.m_crackCounts.m_counts[0], 9);
     }},
    {"CountsCutShort",
     [](std::vector<uint8_t>& b) { b.resize(68 + 6); },
     [](const VehicleBodyState& s) {
         // Cut at 74: the counts begin at 72, so the first two are there, and the one for part 3,
         // at 75, reads as 0.
         EXPECT_TRUE(s.m_hasCrackCounts);
         EXPECT_EQ(s.m_crackCounts.m_counts[0], 9);
         EXPECT_EQ(s.m_crackCounts.m_counts[3], 0);
     }},
    {"VersionFourStoresTheSumOverTheParts",
     [](std::vector<uint8_t>& b) {
         b[0] = 4;
         StateRecordSetFloat(b, 20, 6.0f);
     },
     [](const VehicleBodyState& s) {
         // In this version the stored 6.0 is a sum, so twelve parts give 6 / 12 = 0.5. With a part
         // count of 0 there must be no division.
         EXPECT_EQ(s.m_version, 4);
         EXPECT_FLOAT_EQ(s.GetVehicleDamage(12), 0.5f);
         EXPECT_FLOAT_EQ(s.GetVehicleDamage(0), 6.0f) << "a model without parts keeps the stored value";
     }},
};

class VehicleStateRecordReadTable : public testing::TestWithParam<StateRecordReadCase>
{
};

std::string StateRecordReadCaseName(const testing::TestParamInfo<StateRecordReadCase>& entry)
{
    return entry.param.m_name;
}
} // namespace

TEST_P(VehicleStateRecordReadTable, ReadsOnlyWhatTheSpanHoldsAndTrusts)
{
    std::vector<uint8_t> bytes = StateRecordDamagedBlock();
    GetParam().m_change(bytes);
    // An exact-size copy on the heap, so that a read past its end is caught.
    const std::vector<uint8_t> exact(bytes.begin(), bytes.end());
    GetParam().m_check(ReadVehicleBodyState(exact));
}

INSTANTIATE_TEST_SUITE_P(Blocks, VehicleStateRecordReadTable, testing::ValuesIn(kStateRecordReadCases),
                         StateRecordReadCaseName);

TEST(VehicleStateRecordCodec, RecordHeadersOutsideTheRecordAreRefused)
{
    StateRecordBytes good;
    good.U8(4).U8(12).U16(0xFFFF).U16(0xFFFF).U16(12).U32(0).Zeros(28);
    VehicleStateRecord view;
    EXPECT_TRUE(ReadVehicleStateRecord(good.m_bytes, view));
    // Eleven bytes, one short of the fixed header.
    EXPECT_FALSE(ReadVehicleStateRecord(std::span<const uint8_t>(good.m_bytes.data(), 11), view)) << "short header";
    std::vector<uint8_t> bodyPastEnd = good.m_bytes;
    // The record is 12 + 28 = 40 bytes long, so an offset of 40 points exactly at its end and is
    // already refused.
    bodyPastEnd[6] = 40;
    EXPECT_FALSE(ReadVehicleStateRecord(bodyPastEnd, view));
    std::vector<uint8_t> bodyInHeader = good.m_bytes;
    // An offset of 4 would place the body inside the 12-byte header.
    bodyInHeader[6] = 4;
    EXPECT_FALSE(ReadVehicleStateRecord(bodyInHeader, view));
    std::vector<uint8_t> dynamicsAfterBody = good.m_bytes;
    // Both bytes of the offset are replaced, turning 0xFFFF into 30, which lies after the body's
    // start at 12. This does not spoil the record; it just yields no dynamics.
    dynamicsAfterBody[4] = 30;
    dynamicsAfterBody[5] = 0;
    ASSERT_TRUE(ReadVehicleStateRecord(dynamicsAfterBody, view));
    EXPECT_TRUE(view.m_dynamics.empty()) << "a dynamics block after the body is none";
}

// --- The standard vehicle's record ------------------------------------------------------------------

namespace
{
class VehicleStateFixture : public PartsTest::VehicleFixture
{
protected:
    VehicleStateFixture() { Initialise(); }

    std::vector<uint8_t> Written()
    {
        // The buffer is larger than any block expected here and is then cut to the count returned,
        // so the tests below can judge by its size. The reported size is checked with EXPECT,
        // because ASSERT cannot be used in a function that returns a value.
        std::vector<uint8_t> bytes(200, 0xEE);
        bytes.resize(m_vehicle.WriteState(bytes));
        EXPECT_EQ(int32_t(bytes.size()), m_vehicle.GetStateSize());
        return bytes;
    }
    static uint32_t HeaderOf(const std::vector<uint8_t>& bytes)
    {
        // Returns 0 for a block too short to hold the word, so a failed write shows as a wrong
        // header instead of a read past the end.
        return bytes.size() < 4 ? 0u : uint32_t(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (bytes[3] << 24));
    }
};
} // namespace

TEST_F(VehicleStateFixture, AnUndamagedVehicleWithPaintThreeWrites28Bytes)
{
    m_vehicle.SetPaint(3);
    const std::vector<uint8_t> bytes = Written();
    ASSERT_EQ(bytes.size(), 28u);
    EXPECT_EQ(HeaderOf(bytes), 0x000C1C07u);
    EXPECT_EQ(m_vehicle.GetStateVersion(), 7);
}

TEST(VehicleStateRecordCodec, AVehicleWithoutAPaintIndexWritesBit22)
{
    // Never initialised and without parts, yet it must write a full base block.
    const StandardVehicle vehicle;
    std::vector<uint8_t> bytes(28);
    ASSERT_EQ(vehicle.WriteState(bytes), 28u);
    EXPECT_EQ(bytes[2] & 0x3C, 0) << "no paint bits";
    EXPECT_EQ(bytes[2] & 0x40, 0x40);
}

TEST_F(VehicleStateFixture, OneDetachedPartWritesTheSummaryWithItsBit)
{
    Part(PartsTest::kBonnetPart).m_state = EPartState_Detached;
    const std::vector<uint8_t> bytes = Written();
    // The base of 28 plus the summary of 40; no crack counts follow.
    ASSERT_EQ(bytes.size(), 68u);
    EXPECT_EQ(HeaderOf(bytes) & VehicleBodyState::kSummaryBit, VehicleBodyState::kSummaryBit);
    EXPECT_EQ(bytes[28], 3);
    EXPECT_EQ(bytes[29], 40);
    // The detached mask lies 20 bytes into the summary, at 28 + 20 = 48. Its low two bytes are
    // compared.
    EXPECT_EQ(uint32_t(bytes[48] | (bytes[49] << 8)), 1u << PartsTest::kBonnetPart);
    const VehicleBodyState read = ReadVehicleBodyState(bytes);
    EXPECT_FLOAT_EQ(read.m_summary.m_impactSum, 1.0f) << "a detached part counts an impact sum of at least 1";
    // Of five parts one counts as side damage 1: the means are 0.2.
    EXPECT_FLOAT_EQ(read.m_summary.m_frontA, 0.2f);
    EXPECT_FLOAT_EQ(read.m_summary.m_rearB, 0.2f);
}

TEST_F(VehicleStateFixture, SmallDamageWritesNoSummary)
{
    VehiclePartRecord& door = Part(PartsTest::kLeftDoorPart);
    door.m_sideDamageA = 0.5f; // a mean of 0.1 over five parts
    // Just below the limit of 1/32 = 0.03125 that the next step reaches exactly. The side damage
    // stays at 0.5 throughout and does not bring out a summary by itself.
    door.m_impactSum = 0.03f;
    EXPECT_EQ(Written().size(), 28u);
    door.m_impactSum = 0.03125f;
    EXPECT_EQ(Written().size(), 68u);
    // Taken back to zero so that the corner damage alone has to bring out the summary.
    door.m_impactSum = 0.0f;
    m_vehicle.SetCornerDamage(2, 0.125f);
    EXPECT_EQ(Written().size(), 68u) << "a corner damage of an eighth shows";
}

TEST_F(VehicleStateFixture, CrackCountsAreKeptFromSeventeenOn)
{
    for (int32_t pane = 0; pane < 16; ++pane)
        m_vehicle.CrackPane(pane, PartsTest::kBodyPart, false, Matrix44::Identity());
    EXPECT_EQ(Written().size(), 28u) << "16 cracks are not written";
    m_vehicle.CrackPane(16, PartsTest::kBodyPart, false, Matrix44::Identity());
    const std::vector<uint8_t> bytes = Written();
    // The base of 28 plus the counts of 24. With no summary in between, the counts block begins at
    // 28 and its entries at 32.
    ASSERT_EQ(bytes.size(), 52u);
    EXPECT_EQ(HeaderOf(bytes) & VehicleBodyState::kCrackCountsBit, VehicleBodyState::kCrackCountsBit);
    EXPECT_EQ(bytes[28], 2);
    EXPECT_EQ(bytes[29], 24);
    EXPECT_EQ(bytes[32 + PartsTest::kBodyPart], 17);
}

TEST_F(VehicleStateFixture, TheDestructorWritesTheRecordWithoutDynamics)
{
    // Declared outside the inner scope because the vehicle writes into it while being destroyed.
    // It has exactly the room needed for the header, the base and the summary that the detached
    // boot brings out.
    std::vector<uint8_t> destination(12 + 68, 0xEE);
    {
        StandardVehicle vehicle;
        ASSERT_TRUE(vehicle.InitialiseBare(&m_dynamics, m_definition));
        ASSERT_TRUE(vehicle.AcquireParts());
        vehicle.FindPart(PartsTest::kBootPart)->m_state = EPartState_Detached;
        vehicle.SetSetup(nullptr, nullptr, destination);
        // The lender's one part set goes back with the destructor.
    }
    VehicleStateRecord view;
    ASSERT_TRUE(ReadVehicleStateRecord(destination, view));
    EXPECT_EQ(view.m_header.m_dynamicsOffset, 0xFFFF);
    EXPECT_EQ(view.m_header.m_motionWord, 0xFFFF);
    EXPECT_EQ(view.m_header.m_bodyOffset, 12);
    EXPECT_EQ(ReadVehicleBodyState(view.m_body).m_summary.m_detachedMask, 1u << PartsTest::kBootPart);
}

TEST_F(VehicleStateFixture, ASummarySpreadsOverThePartsByTheirPlace)
{
    // The front and rear values differ on both sides, so a mix-up of the ends or of the sides
    // changes the expected results.
    DamageSummary summary;
    summary.m_frontA = 0.8f;
    summary.m_frontB = 0.4f;
    summary.m_rearA = 0.2f;
    summary.m_rearB = 0.0f;
    summary.m_impactSum = 5.0f;
    summary.m_detachedMask = 1u << PartsTest::kRightDoorPart;
    summary.m_glassLevel1Mask = 1u << PartsTest::kLeftDoorPart;
    m_vehicle.ApplyDamageSummary(summary);

    const float length = m_definition->GetBoxSize().z;
    const float width = m_definition->GetBoxSize().x;
    // The bonnet sits at z 1.6 (towards the front), x 0; the boot at z -1.8.
    const float kBonnet = 0.5f + 1.6f / length;
    const VehiclePartRecord& bonnet = Part(PartsTest::kBonnetPart);
    EXPECT_NEAR(bonnet.m_sideDamageA, (1.0f - kBonnet) * 0.2f + kBonnet * 0.8f, 1e-6f);
    EXPECT_NEAR(bonnet.m_sideDamageB, kBonnet * 0.4f, 1e-6f);
    const VehiclePartRecord& boot = Part(PartsTest::kBootPart);
    EXPECT_LT(boot.m_sideDamageA, bonnet.m_sideDamageA) << "the front takes the front damage";
    // fA = 1.6, rA = 0.4, fB = 2, rB = 0; the bonnet lies on the middle line (q = 0.5).
    const float share = (kBonnet * 2.0f) * 0.5f + ((1.0f - kBonnet) * 0.4f + kBonnet * 1.6f) * 0.5f;
    // The sum of 5 is first divided evenly over the five parts, giving 1 each, and then scaled by
    // the part's share.
    EXPECT_NEAR(bonnet.m_impactSum, 5.0f / 5.0f * share, 1e-5f);
    // The left door (x -0.9) leans to side A.
    const VehiclePartRecord& left = Part(PartsTest::kLeftDoorPart);
    const float kDoor = 0.5f + 0.5f / length;
    // The place across the car, where larger means nearer to side A. The door at x -0.9 gets 0.5 +
    // 0.9 / width, so side A weighs more than side B here.
    const float q = 0.5f + 0.9f / width;
    EXPECT_NEAR(left.m_impactSum, (kDoor * 2.0f) * (1.0f - q) + ((1.0f - kDoor) * 0.4f + kDoor * 1.6f) * q, 1e-5f);
    EXPECT_EQ(left.m_glassLevel, 1);

    const VehiclePartRecord& right = Part(PartsTest::kRightDoorPart);
    EXPECT_EQ(right.m_state, EPartState_Detached);
    EXPECT_EQ(right.m_sideDamageA, 0.0f) << "a detached part keeps its side damages";
}

TEST_F(VehicleStateFixture, AWrittenSummaryAppliedToAFreshVehicleGivesTheSameMasks)
{
    Part(PartsTest::kBootPart).m_state = EPartState_Detached;
    // Goes into the summary as a mean over the parts, so the single value cannot be recovered; the
    // comparison at the end is therefore limited to masks.
    Part(PartsTest::kLeftDoorPart).m_sideDamageA = 0.9f;
    m_vehicle.SetPartGlassLevel(PartsTest::kRightDoorPart, 2, true);
    const VehicleBodyState written = ReadVehicleBodyState(Written());
    ASSERT_TRUE(written.m_hasSummary);

    StandardVehicle again;
    // The first vehicle gives its parts back before the second one needs them. The state read
    // above holds its own values and is not affected.
    m_vehicle.ReleasePartSet();
    ASSERT_TRUE(again.InitialiseBare(&m_dynamics, m_definition));
    again.ApplyDamageSummary(written.m_summary);
    DamageSummary summary;
    EXPECT_TRUE(again.SummariseDamage(summary));
    EXPECT_EQ(summary.m_detachedMask, written.m_summary.m_detachedMask);
    EXPECT_EQ(summary.m_glassLevel2Mask, written.m_summary.m_glassLevel2Mask);
    again.ReleasePartSet();
}

TEST_F(VehicleStateFixture, MessageFiftyFillsTheDamageRecordUpToThePartCount)
{
    VehiclePartRecord& door = Part(PartsTest::kLeftDoorPart);
    door.m_sideDamageA = 0.25f;
    door.m_sideDamageB = 0.5f;
    door.m_state = EPartState_Hinged;
    door.m_glassLevel = 1;
    for (int32_t pane = 0; pane < 3; ++pane)
        m_vehicle.CrackPane(pane, PartsTest::kBodyPart, false, Matrix44::Identity());
    m_vehicle.SetLightBroken(2, true);

    VehicleDamageRecord record;
    // A marker in the first entry after the boot, which shows whether the fill runs past the parts
    // the vehicle has.
    record.m_partStates[PartsTest::kBootPart + 1] = 77;
    VehicleMessage message;
    message.m_kind = 50;
    message.m_damageRecord = &record;
    m_vehicle.HandleMessage(message);
    EXPECT_EQ(record.m_sideDamage[PartsTest::kLeftDoorPart][0], 0.25f);
    EXPECT_EQ(record.m_sideDamage[PartsTest::kLeftDoorPart][1], 0.5f);
    // The record stores the state as its number, and 2 is the hinged state set above.
    EXPECT_EQ(record.m_partStates[PartsTest::kLeftDoorPart], 2);
    EXPECT_EQ(record.m_glassLevels[PartsTest::kLeftDoorPart], 1);
    // Three cracks are reported here, although the stored state leaves out counts this low.
    EXPECT_EQ(record.m_crackSums[PartsTest::kBodyPart], 3);
    EXPECT_EQ(record.m_lightBroken[2], 1);
    EXPECT_EQ(record.m_partStates[PartsTest::kBootPart + 1], 77) << "entries beyond the part count are kept";

    VehicleMessage without;
    without.m_kind = 50;
    m_vehicle.HandleMessage(without); // no record: nothing to fill, nothing touched
}
