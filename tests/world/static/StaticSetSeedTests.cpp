// The seed corpus of the static set fuzz target, laid out as the content builder lays out a
// region's and an interior's pieces: run this test with TAMSOL_WRITE_STATIC_SET_SEEDS=<folder> to
// (re)write the seed files there. Without it, the checked-in seeds must equal what it makes.
#include "tests/support/world/StaticSetBytes.h"
#include "tools/content/StaticRegionWriter.h"
#include "world/chunks/JnrChunk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// One corpus file: its name inside the folder and its full contents.
struct StaticSetSeed
{
    std::string m_name;
    std::vector<uint8_t> m_bytes;
};

// Builds the seeds from constants alone, so each run gives the same bytes. A change to a value
// here, or to a writer it calls, changes the seeds, and the stored files then have to be written
// again.
std::vector<StaticSetSeed> MakeStaticSetSeeds()
{
    using namespace StaticSetBytes;
    std::vector<StaticSetSeed> seeds;

    // A region: twelve placements in a two-level tree, half of them collide.
    constexpr uint32_t kRegion = 0x00040005;
    std::vector<PackedPlacement> placements;
    StaticRegionWriter region = StaticRegionWriter::Normal(64.0f, 4, 32.0f, 32.0f);
    // x runs from 4 to 59 and z from 8 to 20, which keeps all twelve inside the 64 m region.
    // Placement 7, for example, stands at x = 39, z = 14.
    for (uint32_t i = 0; i < 12; ++i)
    {
        const float x = 4.0f + 5.0f * float(i);
        const float z = 8.0f + 3.0f * float(i % 5);
        placements.push_back(Place(x, 1.0f, z, 1 + i % 3, i, 0.3f * float(i)));
        if (i % 2 == 0)
            region.AddItem({uint16_t(32 + i % 2), uint16_t(i), x, z, 1.5f});
    }
    TreeNode root;
    root.m_placements = {0, 1, 2};
    // Entries are node indices in the order of the list given to Tree. 0 stands for no child,
    // which is unambiguous because node 0 is the root.
    root.m_children = {1, 2, 0, 3};
    TreeNode west;
    west.m_level = 1;
    west.m_placements = {3, 4, 5};
    TreeNode east;
    east.m_level = 1;
    east.m_cellX = 1;
    east.m_placements = {6, 7, 8};
    TreeNode far;
    // This node hangs directly below the root although its level is 2: a child has to be deeper
    // than its parent, but not by exactly one level.
    far.m_level = 2;
    far.m_cellX = 3;
    far.m_cellZ = 3;
    far.m_placements = {9, 10, 11};
    // These bounds cut the twelve placements into six pairs, so none of the block's ranges is
    // empty.
    const std::vector<uint8_t> block = Block(kRegion, placements, {2, 4, 6, 8, 10});
    const std::vector<uint8_t> jnr = JnrChunk::Build(region.Write(), kRegion);
    const std::vector<uint8_t> tree = Tree(kRegion, 64.0f, 0.0f, 0.0f, {root, west, east, far});
    // Takes every third order; the number in the file name is the order stored in the input.
    for (uint8_t order = 0; order < kFuzzOrderCount; order += 3)
        seeds.push_back({"region-order" + std::to_string(order) + ".bin", FuzzInput(block, jnr, tree, false, order)});
    seeds.push_back({"region-without-collision.bin", FuzzInput(Block(kRegion, placements), {}, tree, false, 1)});

    // An interior: the outside and two rooms joined by portals.
    const uint32_t kInterior = VisibilitySet::kInteriorId;
    // A portal's last argument is the index of its target in the list given to Rooms, where the
    // outside is 0, the hall 1 and the passage 2. Each doorway appears twice with the same
    // corners, once from either side.
    Room outside;
    outside.m_portals = {Portal({{{-1, 0, -5}, {1, 0, -5}, {1, 2, -5}, {-1, 2, -5}}}, 1)};
    Room hall;
    hall.m_placements = {0, 1, 2};
    hall.m_portals = {Portal({{{-1, 0, -5}, {1, 0, -5}, {1, 2, -5}, {-1, 2, -5}}}, 0),
                      Portal({{{-1, 0, 5}, {1, 0, 5}, {1, 2, 5}, {-1, 2, 5}}}, 2)};
    // Centre and half sizes: the hall spans z from -5 to 5 and the passage from 5 to 15, so the
    // portals lie on the faces of the boxes.
    hall.m_boxes = {Box(0.0f, 1.0f, 0.0f, 3.0f, 2.0f, 5.0f)};
    Room passage;
    passage.m_placements = {3};
    passage.m_portals = {Portal({{{-1, 0, 5}, {1, 0, 5}, {1, 2, 5}, {-1, 2, 5}}}, 1)};
    passage.m_boxes = {Box(0.0f, 1.0f, 10.0f, 2.0f, 2.0f, 5.0f)};
    const std::vector<uint8_t> rooms = Rooms(kInterior, 100.0f, -40.0f, 30.0f, {outside, hall, passage});
    std::vector<PackedPlacement> inside;
    for (uint32_t i = 0; i < 4; ++i)
        inside.push_back(Place(100.0f + float(i), 0.0f, -40.0f + 3.0f * float(i)));
    StaticRegionWriter interiorRegion = StaticRegionWriter::SingleCell(16.0f, 100.0f, -40.0f);
    // Collision for placement 3, whose z is -40 + 3 * 3 = -31.
    interiorRegion.AddItem({32, 3, 100.0f, -31.0f, 1.0f});
    seeds.push_back({"interior.bin", FuzzInput(Block(kInterior, inside, {0, 0, 0, 2, 4}),
                                               JnrChunk::Build(interiorRegion.Write(), kInterior), rooms, true, 4)});
    return seeds;
}

std::filesystem::path StaticSetCorpus()
{
    return std::filesystem::path(TAMSOL_DATA_SRC_DIR).parent_path() / "fuzz" / "corpus" / "static_set";
}
} // namespace

TEST(StaticSetSeeds, TheCheckedInSeedsAreTheOnesTheWriterMakes)
{
    const std::vector<StaticSetSeed> seeds = MakeStaticSetSeeds();
    // Writing comes before comparing, so a run aimed at the corpus folder itself checks the files
    // it has just written. With another folder the comparison still reads the stored corpus.
    if (const char* folder = std::getenv("TAMSOL_WRITE_STATIC_SET_SEEDS"))
    {
        for (const StaticSetSeed& seed : seeds)
        {
            // Binary mode keeps newline bytes from being translated on platforms that do so.
            std::ofstream out(std::filesystem::path(folder) / seed.m_name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(seed.m_bytes.data()), std::streamsize(seed.m_bytes.size()));
        }
    }
    for (const StaticSetSeed& seed : seeds)
    {
        std::ifstream in(StaticSetCorpus() / seed.m_name, std::ios::binary);
        ASSERT_TRUE(in.good()) << seed.m_name;
        // Stream buffer iterators read raw bytes; formatted extraction would skip those that look
        // like white space.
        const std::vector<uint8_t> stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(stored, seed.m_bytes) << seed.m_name;
    }
}
