// The seed corpus of the quadtree reader's fuzz target is written by the content builder's region
// writer: run this test with TAMSOL_WRITE_QUADTREE_SEEDS=<folder> to (re)write the seed files there.
#include "StaticRegionTestScene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{
/// The fuzz target's instance block has this many instances.
constexpr uint16_t kSeedInstances = 64;

// The name doubles as the file name in the corpus folder, and the expected check is what attaching
// the bytes must report.
struct Seed
{
    std::string m_name;
    std::vector<uint8_t> m_bytes;
    EQuadtreeCheck m_expected;
};

// Builds four regions the reader accepts and two damaged copies of the first. The copies are taken
// from seeds[0], so the chain must stay the first entry.
std::vector<Seed> MakeSeeds()
{
    std::vector<Seed> seeds;
    StaticRegionWriter chain = StaticRegionWriter::Normal(16.0f, 8, 8.0f, 8.0f);
    chain.SetMaxDepth(3);
    chain.AddItem({0, 0, 4.0f, 4.0f, 3.0f});
    chain.AddItem({0, 1, 2.0f, 2.0f, 1.5f});
    chain.AddItem({0, 2, 1.0f, 1.0f, 0.2f});
    seeds.push_back({"chain.region", chain.Write(), EQuadtreeCheck_Sound});

    StaticRegionWriter scattered = StaticRegionWriter::Normal(32.0f, 6, -40.0f, 20.0f);
    scattered.SetMaxDepth(5);
    // The fixed seed repeats the raw sequence, but another standard library may turn it into other
    // floats, so the written file can differ between toolchains.
    std::mt19937 random(1);
    std::uniform_real_distribution<float> place(-63.0f, -33.0f);
    std::uniform_real_distribution<float> placeZ(1.0f, 31.0f);
    std::uniform_real_distribution<float> reach(0.1f, 1.5f);
    for (uint16_t instance = 0; instance < kSeedInstances; ++instance)
    {
        const float r = reach(random);
        // The squared reach gives radii from 0.01 to 2.25, weighted towards small ones, so the
        // items spread over several depths. Braces evaluate left to right, which fixes the draw
        // order as x, then z.
        scattered.AddItem({uint16_t(instance % 3 == 0 ? 0 : 40), instance, place(random), placeZ(random), r * r});
    }
    seeds.push_back({"scattered.region", scattered.Write(), EQuadtreeCheck_Sound});

    StaticRegionWriter single = StaticRegionWriter::SingleCell(4.0f, 100.0f, 50.0f);
    single.AddItem({0, 5, 101.0f, 51.0f, 0.5f});
    single.AddItem({0, 6, 102.5f, 53.5f, 0.25f});
    seeds.push_back({"single-cell.region", single.Write(), EQuadtreeCheck_Sound});

    seeds.push_back({"empty.region", StaticRegionWriter::Normal(16.0f, 4, 0.0f, 0.0f).Write(), EQuadtreeCheck_Sound});

    constexpr size_t kNodes = sizeof(StaticRegionDescription);
    constexpr size_t kChildren = offsetof(QuadtreeNode, m_children);
    std::vector<uint8_t> cycle = seeds[0].m_bytes;
    // Child indices are two bytes wide, so offset 2 is the low byte of slot 1 on a little-endian
    // machine.
    cycle[kNodes + 2 * sizeof(QuadtreeNode) + kChildren + 2] = 2;  // node 2 names itself
    seeds.push_back({"self-child.region", cycle, EQuadtreeCheck_ChildNotDeeper});
    std::vector<uint8_t> outside = seeds[0].m_bytes;
    outside[kNodes + 3 * sizeof(QuadtreeNode) + kChildren] = 200;  // node 3 names node 200 of 4
    seeds.push_back({"child-outside.region", outside, EQuadtreeCheck_ChildOutside});
    return seeds;
}

TEST(CollisionQuadtreeSeeds, WriterRegionsAreReadAndDamagedSeedsAreRefused)
{
    const char* const folder = std::getenv("TAMSOL_WRITE_QUADTREE_SEEDS");
    for (const Seed& seed : MakeSeeds())
    {
        // The writer returns no bytes at all when it refuses an item.
        ASSERT_FALSE(seed.m_bytes.empty()) << seed.m_name;
        StaticRegionTestScene scene;
        // Items name instances up to 63; with fewer in the block the reader would report a missing
        // instance instead.
        for (uint16_t instance = 0; instance < kSeedInstances; ++instance)
            scene.Block().Add({0.0f, 0.0f, 0.0f, true, false});
        EXPECT_EQ(scene.AttachBytes(seed.m_bytes), seed.m_expected) << seed.m_name;
        if (folder != nullptr)
        {
            // The folder must already exist, as opening the stream does not create it.
            std::ofstream file(std::filesystem::path(folder) / seed.m_name, std::ios::binary);
            file.write(reinterpret_cast<const char*>(seed.m_bytes.data()), std::streamsize(seed.m_bytes.size()));
            ASSERT_TRUE(file.good()) << seed.m_name;
        }
    }
}
} // namespace
