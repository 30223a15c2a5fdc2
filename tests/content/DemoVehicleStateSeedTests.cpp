// The seeds of the state record's fuzz target are the builder's records: run this test with
// TAMSOL_WRITE_VEHICLE_STATE_SEEDS=<corpus folder> to (re)write them there.
#include "tools/content/DemoVehicleStateSeeds.h"
#include "vehicles/bodies/VehicleStateRecord.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
const DemoVehicleStateSeed* FindVehicleStateSeed(const std::vector<DemoVehicleStateSeed>& seeds, const char* name)
{
    for (const DemoVehicleStateSeed& seed : seeds)
        if (seed.m_name == name)
            return &seed;
    return nullptr;
}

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
    ASSERT_EQ(seeds.size(), 6u);
    const DemoVehicleStateSeed* const undamaged = FindVehicleStateSeed(seeds, "undamaged.bin");
    ASSERT_NE(undamaged, nullptr);
    EXPECT_EQ(undamaged->m_bytes.size(), 12u + 28u);
    EXPECT_EQ(ReadVehicleStateSeed(*undamaged).m_paintIndex, 3);
    const DemoVehicleStateSeed* const detached = FindVehicleStateSeed(seeds, "one-detached-part.bin");
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(detached->m_bytes.size(), 12u + 68u);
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
    const VehicleBodyState cutState = ReadVehicleStateSeed(*cut);
    EXPECT_TRUE(cutState.m_hasSummary);
    EXPECT_FALSE(cutState.m_hasCrackCounts) << "the counts were cut off";
}

TEST(DemoVehicleStateSeeds, TheCorpusHoldsTheBuildersRecords)
{
    const char* const folder = std::getenv("TAMSOL_WRITE_VEHICLE_STATE_SEEDS");
    const std::filesystem::path corpus = folder != nullptr ? std::filesystem::path(folder)
                                                           : std::filesystem::path(TAMSOL_DATA_SRC_DIR) / ".." /
                                                                 "fuzz" / "corpus" / "vehicle_state_record";
    for (const DemoVehicleStateSeed& seed : MakeDemoVehicleStateSeeds())
    {
        const std::filesystem::path path = corpus / seed.m_name;
        if (folder != nullptr)
        {
            std::filesystem::create_directories(corpus);
            std::ofstream file(path, std::ios::binary);
            file.write(reinterpret_cast<const char*>(seed.m_bytes.data()), std::streamsize(seed.m_bytes.size()));
            ASSERT_TRUE(file.good()) << path;
            continue;
        }
        std::ifstream file(path, std::ios::binary);
        ASSERT_TRUE(file.good()) << "no seed " << path << "; write the seeds with TAMSOL_WRITE_VEHICLE_STATE_SEEDS";
        const std::vector<uint8_t> committed((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(committed == seed.m_bytes) << path << " differs from the builder's output";
    }
}
