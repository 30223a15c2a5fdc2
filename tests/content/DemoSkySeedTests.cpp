// The seeds of the sky entry's fuzz target are the builder's demo sky: its "SPDT" entry after the
// target's first byte (the entry's version in the low bits, the sun on in the top bit), once by
// day and once by night. Run this test with TAMSOL_WRITE_SKY_SEEDS=<corpus folder> to (re)write
// them there.
#include "effects/world/SkyDomeData.h"
#include "tests/content/CorpusSeedCheck.h"
#include "tools/content/DemoSkyData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct DemoSkySeed
{
    std::string m_name;
    std::vector<uint8_t> m_bytes;
};

std::vector<DemoSkySeed> MakeDemoSkySeeds()
{
    const std::vector<uint8_t> entry = DemoSkyData::BuildEntry();
    std::vector<DemoSkySeed> seeds;
    for (const bool sunOn : {true, false})
    {
        DemoSkySeed seed{sunOn ? "demo-day.spdt" : "demo-night.spdt", {}};
        seed.m_bytes.push_back(uint8_t(DemoSkyData::kVersion | (sunOn ? 0x80u : 0u)));
        seed.m_bytes.insert(seed.m_bytes.end(), entry.begin(), entry.end());
        seeds.push_back(seed);
    }
    return seeds;
}
} // namespace

TEST(DemoSkySeeds, TheCorpusHoldsTheBuildersSkyEntryWhichTheSkyReads)
{
    for (const DemoSkySeed& seed : MakeDemoSkySeeds())
    {
        SkyDomeData data;
        std::string reason;
        EXPECT_TRUE(data.Read(seed.m_bytes.data() + 1, seed.m_bytes.size() - 1, seed.m_bytes[0] & 3u, reason))
            << seed.m_name << ": " << reason;
        EXPECT_EQ(data.GetCloudCount(), DemoSkyData::kCloudRectangles);
        WriteOrCheckSeed("TAMSOL_WRITE_SKY_SEEDS", "sky_dome", seed.m_name, seed.m_bytes);
    }
}
