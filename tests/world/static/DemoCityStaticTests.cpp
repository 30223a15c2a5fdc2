// The builder's static world read back as the game reads it: each region's instance block and
// quadtree through their checked views, its collision region through the physics world, and the
// underpass's room table.
#include "core/files/ChunkArchive.h"
#include "core/files/ChunkKinds.h"
#include "physics/collision/BroadphaseWorldApi.h"
#include "physics/collision/CollisionQuadtreeFormat.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/collision/StaticRegionInstances.h"
#include "physics/queries/RayCastFunctions.h"
#include "physics/world/PhysicsResult.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/PhysicsWorldService.h"
#include "render/resources/ModelData.h"
#include "render/services/OccluderData.h"
#include "tools/content/DemoBarrierData.h"
#include "tools/content/DemoCityData.h"
#include "tools/content/DemoGroundData.h"
#include "tests/support/world/DemoLayoutImage.h"
#include "world/chunks/ChunkWords.h"
#include "world/chunks/JnrChunk.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/static/InstanceBlock.h"
#include "world/static/QuadTree.h"
#include "world/static/RoomTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kCityStaticGrid = 3;

/// The static instance block the physics world reads a region's items through, over the checked view.
class CityStaticInstances final : public StaticInstanceBlock
{
public:
    // Only the reference is kept, so the InstanceBlock has to stay at the same address for as long
    // as this adapter is in use.
    explicit CityStaticInstances(const InstanceBlock& block) : m_block(block) {}
    uint32_t GetInstanceCount() const override { return m_block.GetCount(); }
    bool IsIndexInRanges(uint32_t index) const override { return m_block.IsIndexInRanges(index); }
    bool IsPropIndex(uint32_t index) const override { return m_block.IsPropIndex(index); }
    // The entry handed out is the address of the packed placement inside the block, not a copy, so
    // it is usable only while the block's data is.
    const void* GetEntry(uint32_t index) const override { return &m_block.GetPlacement(index); }
    void GetMatrix(uint32_t index, Matrix44& out) const override { m_block.GetPlacement(index).GetMatrix(out); }

private:
    const InstanceBlock& m_block;
};

/// One block of the layout with its entries by tag.
struct CityStaticBlock
{
    // Keyed by tag, so if a block carried two entries with one tag the later bounds would replace
    // the earlier; m_order would still list both.
    std::map<uint32_t, DataBounds> m_entries;
    std::vector<uint32_t> m_order;
};

/// The demo layout as the builder writes it, block by block: the permanent region, the regions in
/// order and the underpass.
class CityStaticFixture : public ::testing::Test
{
protected:
    // Runs before each test, so every test reads the tables and builds the layout afresh. The
    // blocks are sorted by tag into three lists, and a block with another tag is skipped.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(DemoCityData::ReadTable(TAMSOL_DATA_SRC_DIR, m_city, error)) << error;
        ASSERT_TRUE(DemoGroundData::ReadTable(TAMSOL_DATA_SRC_DIR, m_ground, error)) << error;
        ASSERT_TRUE(m_layout.Build(TAMSOL_DATA_SRC_DIR, error)) << error;
        for (const DemoLayoutImage::Block& layoutBlock : m_layout.Blocks())
        {
            const uint32_t tag = layoutBlock.m_tag;
            if (tag != fourCC("GEGR") && tag != fourCC("GEIR") && tag != fourCC("IRCT"))
                continue;
            CityStaticBlock block;
            for (uint32_t j = 0; j < layoutBlock.m_archive->EntryCount(); ++j)
            {
                // The bounds are read through m_layout's archives, which is why the layout is a
                // member and lives until the test is over.
                block.m_entries[layoutBlock.m_archive->EntryTag(j)] = layoutBlock.m_archive->EntryBounds(j);
                block.m_order.push_back(layoutBlock.m_archive->EntryTag(j));
            }
            (tag == fourCC("GEGR")   ? m_permanent
             : tag == fourCC("GEIR") ? m_regions
                                     : m_interiors)
                .push_back(std::move(block));
        }
    }

    /// Registers the city's collision shapes in the world, as the permanent region's GEPM does.
    void RegisterShapes(PhysicsWorld& world)
    {
        ASSERT_EQ(m_permanent.size(), 1u);
        const DataBounds& gepm = m_permanent[0].m_entries.at(ChunkKind::kPhysicsData);
        // The buffer is made of 64-bit words so that the copied entry starts on an eight-byte
        // boundary. The division rounds down and the added word covers the remainder: 20 bytes
        // give 20 / 8 + 1 = 3 words, or 24 bytes, and 16 bytes also give 3, with one to spare.
        m_shapes.assign(gepm.Size() / 8 + 1, 0);
        std::memcpy(m_shapes.data(), gepm.Data(), gepm.Size());
        auto* const bytes = reinterpret_cast<uint8_t*>(m_shapes.data());
        // The entry opens with two words: the slot the shapes are registered under, then the byte
        // offset of the blob from the entry's start. Resolve is therefore given the entry's size
        // less that offset.
        ASSERT_EQ(ChunkWord(gepm, 0), DemoCityData::kBlobSlot);
        const uint32_t offset = ChunkWord(gepm, 4);
        PhysicsDataBlob* blob = nullptr;
        ASSERT_TRUE(PhysicsDataBlob::Resolve(bytes + offset, gepm.Size() - offset, blob));
        // The world is given a blob that lies in m_shapes, so a test that calls this unregisters
        // the slot before the fixture and its buffer go.
        ASSERT_EQ(RegisterDataBlob(world, blob, DemoCityData::kBlobSlot), EPhysicsResult_Success);
    }

    DemoCityData::Table m_city;
    DemoGroundData::Table m_ground;
    DemoLayoutImage m_layout;
    std::vector<CityStaticBlock> m_permanent;
    std::vector<CityStaticBlock> m_regions;
    std::vector<CityStaticBlock> m_interiors;
    std::vector<uint64_t> m_shapes;
};

/// The position of tag `tag` in a block's entry order; the order's size when absent.
size_t CityEntryPosition(const CityStaticBlock& block, uint32_t tag)
{
    size_t i = 0;
    // The bound is tested before the element, so an absent tag ends the walk at size(). Such a
    // position is greater than that of any tag that is present, so an order check fails when its
    // left-hand entry is missing; for a missing right-hand entry it is the later at() that throws.
    while (i < block.m_order.size() && block.m_order[i] != tag)
        ++i;
    return i;
}

/// The set id a collision region entry carries; ~0 when the entry cannot be read.
uint32_t CityCollisionSetId(const DataBounds& jnr)
{
    DataBounds region;
    uint32_t setId = 0;
    // A failed read is turned into ~0 so that a comparison with the expected id fails, and the
    // caller needs no separate check.
    return JnrChunk::Read(jnr, region, setId) ? setId : ~0u;
}
} // namespace

// The expected placements are worked out again from the tables by RegionPlacements and compared
// index by index with the instance block. The quadtree and the occluder count are then checked
// against that same list, so the order of placements is part of what is tested.
TEST_F(CityStaticFixture, EachRegionsInstancesQuadtreeAndOccludersReadBackAsTheTableLaysThem)
{
    ASSERT_EQ(m_regions.size(), kCityStaticGrid * kCityStaticGrid);
    for (uint32_t region = 0; region < m_regions.size(); ++region)
    {
        const CityStaticBlock& block = m_regions[region];
        // The collision region comes before the instances and the quadtree.
        ASSERT_LT(CityEntryPosition(block, LevelChunkKinds::kJnr), CityEntryPosition(block, LevelChunkKinds::kGebi));
        // Together with the check before it this fixes the order collision region, instances,
        // quadtree. Other entries may stand between them.
        ASSERT_LT(CityEntryPosition(block, LevelChunkKinds::kGebi), CityEntryPosition(block, LevelChunkKinds::kScnd));
        InstanceBlock instances;
        ASSERT_EQ(instances.Attach(block.m_entries.at(LevelChunkKinds::kGebi)), EStaticDataCheck_Sound) << region;
        QuadTree tree;
        ASSERT_EQ(tree.Attach(block.m_entries.at(LevelChunkKinds::kScnd)), EStaticDataCheck_Sound) << region;
        // One id is expected in all three entries of the region; it is what ties the collision
        // region, the instances and the tree together.
        const uint32_t setId = DemoCityData::Table::RegionSetId(region, kCityStaticGrid);
        EXPECT_EQ(instances.GetSetId(), setId);
        EXPECT_EQ(tree.GetSetId(), setId);
        EXPECT_EQ(CityCollisionSetId(block.m_entries.at(LevelChunkKinds::kJnr)), setId);

        std::vector<DemoCityData::Placement> placements;
        uint32_t tiles = 0;
        uint32_t props = 0;
        std::string error;
        // Fills the list with the tiles first, then the props, then everything else, and returns
        // the first two counts. All the index ranges below are built from those counts.
        ASSERT_TRUE(DemoCityData::RegionPlacements(m_city, m_ground, region, kCityStaticGrid, placements, tiles,
                                                   props, error));
        ASSERT_EQ(instances.GetCount(), placements.size());
        // The tiles are always batched; the props after them, and only they, may become props.
        EXPECT_EQ(instances.GetBound(InstanceBlock::EBound_A), tiles);
        // A and B are equal, as are D and E. With 4 tiles and 3 props, A and B are 4 and D and E
        // are 7: indexes 0 to 3 are in the ranges, 4 to 6 are props, and 7 onwards are neither.
        EXPECT_EQ(instances.GetBound(InstanceBlock::EBound_B), tiles);
        EXPECT_EQ(instances.GetBound(InstanceBlock::EBound_D), tiles + props);
        EXPECT_EQ(instances.GetBound(InstanceBlock::EBound_E), tiles + props);
        for (uint32_t i = 0; i < instances.GetCount(); ++i)
        {
            const PackedPlacement& placed = instances.GetPlacement(i);
            const Vector4 at = placed.GetPosition();
            // Positions are compared within a tolerance, not exactly, and the height is held twice
            // as tightly as x and z.
            ASSERT_NEAR(at.x, placements[i].m_x, 1.0f / 64.0f) << region << ": " << i;
            ASSERT_NEAR(at.y, placements[i].m_y, 1.0f / 128.0f) << region << ": " << i;
            ASSERT_NEAR(at.z, placements[i].m_z, 1.0f / 64.0f) << region << ": " << i;
            // The shift binds before the or: the table's number fills the upper 16 bits and the
            // model's index the lower. Table 5 and model 3 give 0x00050003.
            ASSERT_EQ(placed.GetModelId(), m_city.m_modelTable << 16 | placements[i].m_model);
            ASSERT_EQ(placed.IsPacked(), placements[i].m_tilt == 0.0f) << "only a leaning sign is not packed";
            ASSERT_EQ(placed.GetChainNext(), i) << "an instance alone names itself";
            ASSERT_EQ(instances.IsIndexInRanges(i), i < tiles);
            ASSERT_EQ(instances.IsPropIndex(i), i >= tiles && i < tiles + props);
            // The range test above says where props lie; this one says that the model at each
            // index is of the matching kind, so a prop filed outside the prop range fails too.
            ASSERT_EQ(m_city.m_models[placements[i].m_model].m_kind == DemoCityData::EModelKind_Prop,
                      instances.IsPropIndex(i));
        }

        // Every placement is listed once, in a node whose cell widened by half a cell holds it.
        ASSERT_TRUE(tree.NamesPlacementsBelow(instances.GetCount()));
        // Counts how often the tree names each placement. The check just above has to pass first,
        // because the indexes read from the tree are used on this vector and on placements without
        // a further test.
        std::vector<uint32_t> listed(instances.GetCount(), 0);
        for (uint32_t n = 0; n < tree.GetNodeCount(); ++n)
        {
            const QuadTreeNode& node = tree.GetNode(n);
            ASSERT_LE(node.GetInstanceCount(), 15u);
            const float size = tree.GetCellSize(node.m_level);
            // The lower corner of the widened cell, which is twice as wide as the cell itself.
            // With origin 0, size 64 and cell 1, the cell runs from 64 to 128 and the widened one
            // from 32 to 160, that is from x0 to x0 + 2 * size.
            const float x0 = tree.GetOriginX() + float(node.m_cellX) * size - 0.5f * size;
            const float z0 = tree.GetOriginZ() + float(node.m_cellZ) * size - 0.5f * size;
            for (uint32_t e = 0; e < node.GetInstanceCount(); ++e)
            {
                // A node's entries are consecutive, starting at its first entry.
                const uint32_t p = tree.GetPlacementIndex(node.GetFirstEntry() + e);
                ++listed[p];
                // The whole extent has to fit, not just the centre, so the placement's reach is
                // taken off and added on both axes; the 1e-3 allows for float rounding.
                const float reach = DemoCityData::ReachOf(m_city, placements[p]);
                EXPECT_GE(placements[p].m_x - reach, x0 - 1e-3f) << region << ": " << p;
                EXPECT_LE(placements[p].m_x + reach, x0 + 2.0f * size + 1e-3f) << region << ": " << p;
                EXPECT_GE(placements[p].m_z - reach, z0 - 1e-3f) << region << ": " << p;
                EXPECT_LE(placements[p].m_z + reach, z0 + 2.0f * size + 1e-3f) << region << ": " << p;
            }
        }
        // A count of 0 means the tree has lost the placement, and 2 or more that it would be met
        // more than once.
        for (uint32_t p = 0; p < listed.size(); ++p)
            ASSERT_EQ(listed[p], 1u) << region << ": placement " << p;
        float west = 0.0f;
        float south = 0.0f;
        DemoGroundData::RegionCorner(region, kCityStaticGrid, west, south);
        EXPECT_EQ(tree.GetOriginX(), west);
        EXPECT_EQ(tree.GetOriginZ(), south);
        EXPECT_EQ(tree.GetRootSize(), DemoGroundData::kRegionSize);

        // Two occluders through the middle of each building (and each upright wall of the underpass's
        // ramps), inside it, 0.1 m in from its sides and top; props, barrier arms, signs, the ramps'
        // tilted decks and boxes too flat for that (a garage's floor) have none.
        uint32_t buildings = 0;
        // The expected number is derived from the models' sizes and compared with the entry's
        // count; the planes' positions are not read here.
        uint32_t planes = 0;
        for (size_t p = tiles + props; p < placements.size(); ++p)
        {
            // The loop starts behind the tiles and props, so what is left to sort out is barriers,
            // signs and anything tilted.
            if (DemoBarrierData::IsBarrierModel(m_city, placements[p].m_model) ||
                DemoSignData::IsSignModel(m_city, placements[p].m_model) || placements[p].m_tilt != 0.0f)
                continue;
            // Counted before the size test, so a region whose only building is too flat still
            // expects an occluder entry, with no planes in it.
            ++buildings;
            const DemoCityData::Model& model = m_city.m_models[placements[p].m_model];
            // One plane for each horizontal axis on which the half extent is more than 0.1. A
            // model 3 high with half extents 4 and 0.05 adds one plane; one 0.1 high or lower adds
            // none.
            if (model.m_height > 0.1f)
                planes += (model.m_halfX > 0.1f ? 1u : 0u) + (model.m_halfZ > 0.1f ? 1u : 0u);
        }
        // With no buildings the entry is left out altogether, not written empty, so the loop moves
        // on before it would look the entry up.
        ASSERT_EQ(block.m_entries.count(ChunkKind::kOccluders), buildings > 0 ? 1u : 0u) << region;
        if (buildings == 0)
            continue;
        const DataBounds& ocgd = block.m_entries.at(ChunkKind::kOccluders);
        OccluderEntry occluders;
        ASSERT_EQ(OccluderData::Read(ocgd.Data(), uint32_t(ocgd.Size()), OccluderData::kVersionLatest, occluders),
                  EOccluderData_Ok);
        EXPECT_EQ(occluders.m_count, planes) << region;
    }
}

// Takes the regions through their whole life in a physics world: shapes registered, regions added,
// rays cast, then regions removed and shapes unregistered, in the reverse order.
TEST_F(CityStaticFixture, EachCollisionRegionIsTakenByThePhysicsWorldAndStopsARayOnABuilding)
{
    PhysicsWorldService physics;
    physics.Initialise(1.0f / 120.0f);
    PhysicsWorld* const world = physics.GetWorld();
    ASSERT_NE(world, nullptr);
    // A fatal assertion inside the helper returns only from the helper. This wrapper ends the test
    // as well, so nothing goes on with shapes that were not registered.
    ASSERT_NO_FATAL_FAILURE(RegisterShapes(*world));
    // The static world decodes its items' matrices from their placements.
    PhysicsWorld::SetItemMatrixFunction(&WorldProp::DecodeItemMatrix);
    // Held by pointer so that growing the vectors does not move the objects: each adapter refers
    // to its block, and the world is given the adapter's address.
    std::vector<std::unique_ptr<InstanceBlock>> blocks;
    std::vector<std::unique_ptr<CityStaticInstances>> instances;
    // The keys of the regions now in the world, oldest first.
    std::vector<const void*> keys;
    for (uint32_t region = 0; region < m_regions.size(); ++region)
    {
        const DataBounds& jnr = m_regions[region].m_entries.at(LevelChunkKinds::kJnr);
        ASSERT_EQ(ChunkWord(jnr, 4), 1u) << "count A";
        ASSERT_EQ(ChunkWord(jnr, 12), 0u) << "B unused";
        DataBounds description;
        uint32_t setId = 0;
        ASSERT_TRUE(JnrChunk::Read(jnr, description, setId));
        ASSERT_TRUE(LevelChunkKinds::CheckJnr(jnr)) << "the collision region handler keeps it";
        blocks.push_back(std::make_unique<InstanceBlock>());
        ASSERT_EQ(blocks.back()->Attach(m_regions[region].m_entries.at(LevelChunkKinds::kGebi)),
                  EStaticDataCheck_Sound);
        instances.push_back(std::make_unique<CityStaticInstances>(*blocks.back()));
        ASSERT_EQ(ChunkWord(description, 0), StaticRegionDescription::kTag);
        // The world holds nine regions: the oldest goes when a tenth would come.
        if (keys.size() == PhysicsWorldService::kStaticRegionCapacity)
        {
            // Reached only when the layout has more regions than the capacity, since the size is
            // tested before each add: with nine regions and a capacity of nine, the ninth finds
            // eight keys.
            ASSERT_EQ(RemoveStaticRegion(*world, keys.front()), EPhysicsResult_Success);
            keys.erase(keys.begin());
        }
        ASSERT_EQ(AddStaticRegion(*world, description, StaticInstanceTable{nullptr, instances.back().get()}),
                  EPhysicsResult_Success)
            << "region " << region;
        // A region is known by the address of its description, so the same pointer has to be kept
        // for removing it.
        keys.push_back(description.Data());
    }
    // Rays down onto the buildings stop on their roofs (a garage's floor under the garage's roof);
    // in the open they reach their length.
    const auto topAt = [this](float x, float z) {
        // Starts at ground level, so a point that no building covers gives 0.
        float top = 0.0f;
        for (const DemoCityData::Placement& other : m_city.m_buildings)
        {
            const DemoCityData::Model& model = m_city.m_models[other.m_model];
            // An odd number of quarter turns swaps the half extents: a model of 10 by 4 turned
            // once covers 4 along x and 10 along z. An even number leaves them as they are.
            const bool turned = other.m_quarterTurns % 2 == 1;
            const float halfX = turned ? model.m_halfZ : model.m_halfX;
            const float halfZ = turned ? model.m_halfX : model.m_halfZ;
            // Where buildings overlap the highest roof wins, since that is what a ray from above
            // meets first.
            if (std::abs(x - other.m_x) <= halfX && std::abs(z - other.m_z) <= halfZ)
                top = std::max(top, other.m_y + model.m_height);
        }
        return top;
    };
    uint32_t roofs = 0;
    for (const DemoCityData::Placement& building : m_city.m_buildings)
    {
        const float height = topAt(building.m_x, building.m_z);
        // The ray starts at a height of 100 and is 99 long, so it ends at height 1. A roof at 12
        // gives 88; the full 99 means that nothing was hit.
        const float fall = RayCastDistance(Vector4(building.m_x, 100.0f, building.m_z, 1.0f), Vector4(0, -1, 0, 0),
                                           99.0f, nullptr, 0x7FFF, 0, 0.0f, 0);
        if (fall < 99.0f)
        {
            EXPECT_NEAR(fall, 100.0f - height, 0.05f) << building.m_x << ", " << building.m_z;
            ++roofs;
        }
    }
    // The tolerance test above is skipped for a ray that hits nothing, so this count is what makes
    // a building without collision fail.
    EXPECT_EQ(roofs, m_city.m_buildings.size());
    EXPECT_EQ(
        RayCastDistance(Vector4(0.0f, 100.0f, 0.0f, 1.0f), Vector4(0, -1, 0, 0), 99.0f, nullptr, 0x7FFF, 0, 0.0f, 0),
        99.0f);
    // The regions go while their instance adapters and the shapes are still there; the shapes are
    // unregistered after them.
    for (const void* key : keys)
        EXPECT_EQ(RemoveStaticRegion(*world, key), EPhysicsResult_Success);
    EXPECT_EQ(UnregisterDataBlob(*world, DemoCityData::kBlobSlot), EPhysicsResult_Success);
    // The function is set on the class, not on this world, so it is cleared here and does not
    // carry over to later tests.
    PhysicsWorld::SetItemMatrixFunction(nullptr);
}

// Room 0 stands for the outside and room 1 for the passage. The test checks the set id shared by
// the entries, then asks for rooms by point, then follows the portals in both directions.
TEST_F(CityStaticFixture, TheUnderpassHasTheInteriorsSetIdItsPassageRoomAndAPortalAtEachEnd)
{
    ASSERT_EQ(m_interiors.size(), 1u);
    const CityStaticBlock& block = m_interiors[0];
    ASSERT_LT(CityEntryPosition(block, LevelChunkKinds::kJnr), CityEntryPosition(block, LevelChunkKinds::kGebi));
    InstanceBlock instances;
    ASSERT_EQ(instances.Attach(block.m_entries.at(LevelChunkKinds::kGebi)), EStaticDataCheck_Sound);
    RoomTable rooms;
    ASSERT_EQ(rooms.Attach(block.m_entries.at(LevelChunkKinds::kIrdt)), EStaticDataCheck_Sound);
    EXPECT_EQ(instances.GetSetId(), DemoCityData::kInteriorSetId);
    EXPECT_EQ(rooms.GetSetId(), DemoCityData::kInteriorSetId);
    EXPECT_EQ(CityCollisionSetId(block.m_entries.at(LevelChunkKinds::kJnr)), DemoCityData::kInteriorSetId);
    EXPECT_EQ(instances.GetCount(), m_city.m_passagePieces.size());
    // Checked before the rooms' instance counts are compared, so that the table names no placement
    // outside the instance block.
    ASSERT_TRUE(rooms.NamesPlacementsBelow(instances.GetCount()));

    const DemoCityData::Passage& passage = m_city.m_passage;
    EXPECT_EQ(rooms.GetCentreX(), passage.m_x);
    EXPECT_EQ(rooms.GetCentreZ(), passage.m_z);
    ASSERT_EQ(rooms.GetRoomCount(), 2u);
    EXPECT_EQ(rooms.GetRoom(0).m_boxCount, 0u) << "the outside has no boxes";
    // Inside the passage, relative to its middle, is room 1; above the ground and past its ends is none.
    const float middle = passage.m_floorY + 0.5f * passage.m_height;
    // The points are relative to the passage's centre in x and z, while the height is built from
    // the floor's own height: a floor at -4 and a passage 3 high give a middle of -2.5.
    EXPECT_EQ(rooms.FindRoomAt(Vector4(0.0f, middle, 0.0f, 1.0f), 0), 1u);
    EXPECT_EQ(rooms.FindRoomAt(Vector4(0.0f, passage.m_floorY + 0.5f, passage.m_halfLength - 0.5f, 1.0f), 0), 1u);
    EXPECT_EQ(rooms.FindRoomAt(Vector4(0.0f, 1.5f, 0.0f, 1.0f), 0), 0u);
    // Half a metre beyond the end is outside, while half a metre short of it, two checks up, is
    // still the passage. The boundary is thus pinned to within a metre.
    EXPECT_EQ(rooms.FindRoomAt(Vector4(0.0f, middle, passage.m_halfLength + 0.5f, 1.0f), 0), 0u);
    // A portal at each end, both ways; the passage draws every piece of the underpass.
    for (uint32_t room = 0; room < 2; ++room)
    {
        const RoomRecord& record = rooms.GetRoom(room);
        ASSERT_EQ(record.m_portalCount, 2u);
        float ends[2] = {};
        for (uint32_t p = 0; p < 2; ++p)
        {
            const RoomPortal& portal = rooms.GetPortal(record.m_firstPortal + p);
            // With two rooms, 1 - room is the other one: room 0's portals lead to 1 and room 1's
            // lead back to 0.
            EXPECT_EQ(portal.m_target, 1u - room);
            // All the corners share one z, so the portal is flat across the passage, and the first
            // corner's z can stand for it below.
            for (const auto& corner : portal.m_corners)
                EXPECT_EQ(corner[2], portal.m_corners[0][2]) << "a portal spans the passage's end";
            ends[p] = portal.m_corners[0][2];
        }
        EXPECT_EQ(std::fabs(ends[0]), passage.m_halfLength);
        // The size of the first end is checked above and the opposite sign here, so the two
        // portals cannot both lie at the same end.
        EXPECT_EQ(ends[0], -ends[1]);
    }
    EXPECT_EQ(rooms.GetRoom(1).m_instanceCount, instances.GetCount());
    EXPECT_EQ(rooms.GetRoom(0).m_instanceCount, 0u);
}

// The shapes are proved usable by registering them in a real physics world, not just by the entry
// being there.
TEST_F(CityStaticFixture, ThePermanentRegionHoldsTheModelsTheirShapesAndTheEntityIds)
{
    ASSERT_EQ(m_permanent.size(), 1u);
    const CityStaticBlock& block = m_permanent[0];
    EXPECT_EQ(block.m_entries.count(ChunkKind::kModelDataN), 1u);
    EXPECT_EQ(block.m_entries.count(ChunkKind::kPhysicsData), 1u);
    EXPECT_EQ(block.m_entries.count(LevelChunkKinds::kAsrd), 1u);
    // One model block holds the table's models as its submodels, under the table's number.
    ModelData models;
    ASSERT_EQ(models.Attach(block.m_entries.at(ChunkKind::kModelDataN)), EModelDataResult_Ok);
    EXPECT_EQ(models.GetHeader().m_containerId, m_city.m_modelTable);
    // Placements name a model by its index in the table, so the submodels have to match the table
    // in number.
    ASSERT_EQ(models.GetSubmodelCount(), m_city.m_models.size());
    PhysicsWorldService physics;
    physics.Initialise(1.0f / 120.0f);
    ASSERT_NE(physics.GetWorld(), nullptr);
    ASSERT_NO_FATAL_FAILURE(RegisterShapes(*physics.GetWorld()));
    // The slot is given back while m_shapes still holds the blob; the fixture's buffer outlives
    // the local physics service.
    EXPECT_EQ(UnregisterDataBlob(*physics.GetWorld(), DemoCityData::kBlobSlot), EPhysicsResult_Success);
}
