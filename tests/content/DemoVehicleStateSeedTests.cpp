// The seeds of the state record's fuzz target are the builder's records: run this test with
// TAMSOL_WRITE_VEHICLE_STATE_SEEDS=<corpus folder> to (re)write them there.
#include "tests/content/CorpusSeedCheck.h"
#include "tools/content/DemoVehicleStateSeeds.h"
#include "vehicles/bodies/VehicleStateRecord.h"

#include <gtest/gtest.h>

namespace
{
// The result points into the caller's vector, so it holds only while that vector lives unchanged;
// a name that is not there gives null, which callers assert on before they read.
const DemoVehicleStateSeed* FindVehicleStateSeed(const std::vector<DemoVehicleStateSeed>& seeds, const char* name)
{
    for (const DemoVehicleStateSeed& seed : seeds)
        if (seed.m_name == name)
            return &seed;
    return nullptr;
}

// Returns a value, so it can only use the EXPECT checks: a record that fails to read is reported
// under its seed's name and decoding still goes on. Each seed must come without dynamics.
VehicleBodyState ReadVehicleStateSeed(const DemoVehicleStateSeed& seed)
{
    VehicleStateRecord view;
    EXPECT_TRUE(ReadVehicleStateRecord(seed.m_bytes, view)) << seed.m_name;
    EXPECT_TRUE(view.m_dynamics.empty()) << seed.m_name;
    return ReadVehicleBodyState(view.m_body);
}
} // namespace

TEST(DemoVehicleStateSeeds, EachSeedReadsAsWhatItIsNamedFor)
{
    const std::vector<DemoVehicleStateSeed> seeds = MakeDemoVehicleStateSeeds();
    // Each of the six is looked up by name below, so a seed added to the builder stops here until
    // it gets its own check.
    ASSERT_EQ(seeds.size(), 6u);
    const DemoVehicleStateSeed* const undamaged = FindVehicleStateSeed(seeds, "undamaged.bin");
    ASSERT_NE(undamaged, nullptr);
    EXPECT_EQ(undamaged->m_bytes.size(), 12u + 28u);
    EXPECT_EQ(ReadVehicleStateSeed(*undamaged).m_paintIndex, 3);
    const DemoVehicleStateSeed* const detached = FindVehicleStateSeed(seeds, "one-detached-part.bin");
    ASSERT_NE(detached, nullptr);
    // The part's data makes this record 40 bytes longer than the undamaged one: 80 against 40.
    EXPECT_EQ(detached->m_bytes.size(), 12u + 68u);
    // One bit per part: 1u << 3 is 8, so part 3 is off and no other.
    EXPECT_EQ(ReadVehicleStateSeed(*detached).m_summary.m_detachedMask, 1u << 3);
    const DemoVehicleStateSeed* const cracks = FindVehicleStateSeed(seeds, "crack-counts.bin");
    ASSERT_NE(cracks, nullptr);
    EXPECT_EQ(ReadVehicleStateSeed(*cracks).m_crackCounts.GetTotal(), 24);
    const DemoVehicleStateSeed* const wrecked = FindVehicleStateSeed(seeds, "wrecked.bin");
    ASSERT_NE(wrecked, nullptr);
    EXPECT_TRUE(ReadVehicleStateSeed(*wrecked).m_wrecked);
    const DemoVehicleStateSeed* const old = FindVehicleStateSeed(seeds, "version-4.bin");
    ASSERT_NE(old, nullptr);
    EXPECT_FLOAT_EQ(ReadVehicleStateSeed(*old).GetVehicleDamage(12), 0.5f);
    const DemoVehicleStateSeed* const cut = FindVehicleStateSeed(seeds, "cut-short.bin");
    ASSERT_NE(cut, nullptr);
    // The helper expects this record to read too: a short body is not refused, it keeps the
    // summary and reports the counts as absent.
    const VehicleBodyState cutState = ReadVehicleStateSeed(*cut);
    EXPECT_TRUE(cutState.m_hasSummary);
    EXPECT_FALSE(cutState.m_hasCrackCounts) << "the counts were cut off";
}

TEST(DemoVehicleStateSeeds, TheCorpusHoldsTheBuildersRecords)
{
    for (const DemoVehicleStateSeed& seed : MakeDemoVehicleStateSeeds())
        WriteOrCheckSeed("TAMSOL_WRITE_VEHICLE_STATE_SEEDS", "vehicle_state_record", seed.m_name, seed.m_bytes);
}
