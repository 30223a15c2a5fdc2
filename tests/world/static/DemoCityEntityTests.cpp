// The builder's entity records read back as the game reads them: the circle visit over each
// region's ATRD tree against a brute-force scan of the same written records, and the id look-up
// over the permanent region's ASRD.
#include "core/files/ChunkArchive.h"
#include "tools/content/DemoCityData.h"
#include "tests/support/world/ChunkBytes.h"
#include "tests/support/world/DemoLayoutImage.h"
#include "world/chunks/ChunkHandler.h"
#include "world/chunks/ChunkManager.h"
#include "world/chunks/ChunkWords.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/static/ActiveEntitySet.h"
#include "world/static/PackedEntityRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace
{
constexpr uint32_t kCityEntityClass = 8;

/// A visited record as the comparison sees it: where it stands, its type and its distance.
using CityEntitySeen = std::tuple<float, float, uint32_t, float>;

// Turns each reported record into values that can be sorted and compared. The tree visit and the
// plain scan both go through this class, so a record is decoded the same way on either side.
class CityEntityVisits final : public EntityRecordVisitor
{
public:
    void Visit(const uint8_t* record, float distanceSquared) override
    {
        PackedEntityRecord header{};
        // Copies the header out because a pointer into raw chunk bytes need not be aligned for the
        // record type.
        std::memcpy(&header, record, sizeof(header));
        const Vector4 at = header.GetPosition();
        m_seen.emplace_back(at.x, at.z, header.GetTypeId(), distanceSquared);
    }
    std::vector<CityEntitySeen> m_seen;
};

/// The demo layout as the builder writes it, with every region's ATRD and the permanent region's
/// ASRD attached to handlers of their kinds, and an active entity set reading them.
class CityEntityFixture : public ::testing::Test
{
protected:
    // Builds the layout, then walks every archive entry and gives each ATRD or ASRD entry a
    // handler from the matching manager; other tags are skipped. A failed ASSERT here keeps the
    // test body from running, so the tests can rely on all handlers having data.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_layout.Build(TAMSOL_DATA_SRC_DIR, error)) << error;
        ASSERT_TRUE(DemoCityData::ReadTable(TAMSOL_DATA_SRC_DIR, m_table, error)) << error;
        for (const DemoLayoutImage::Block& block : m_layout.Blocks())
            for (uint32_t j = 0; j < block.m_archive->EntryCount(); ++j)
            {
                const uint32_t tag = block.m_archive->EntryTag(j);
                ChunkManager* const manager = tag == LevelChunkKinds::kAtrd   ? &m_atrd
                                              : tag == LevelChunkKinds::kAsrd ? &m_asrd
                                                                              : nullptr;
                if (manager == nullptr)
                    continue;
                ChunkInterface* const handler = manager->GetChunkInterface();
                ASSERT_NE(handler, nullptr);
                handler->AttachChunk(*block.m_archive, j);
                ASSERT_TRUE(static_cast<ChunkHandler*>(handler)->HasData()) << "entry " << j;
            }
        // The ASRD manager comes first, for the look-up by id, and the ATRD manager second, for
        // the circle visit.
        m_set.SetStaticSources(&m_asrd, &m_atrd);
    }

    /// Every class-8 record the ATRD entries hold, scanned one by one.
    std::vector<const uint8_t*> WrittenRecords() const
    {
        std::vector<const uint8_t*> records;
        const uint32_t size = PackedEntityRecord::GetSize(kCityEntityClass);
        for (uint32_t h = 0; h < m_atrd.HandlerCount(); ++h)
        {
            const DataBounds& data = m_atrd.Handler(h)->Data();
            // The first word gives the offset of the class table. The entries for class 8 and
            // class 9 bound the class-8 records, which are all of one size, so plain steps reach
            // each of them without using the tree. The pointers lead into the chunk data and need
            // the fixture to stay alive.
            const uint32_t table = ChunkWord(data, 0);
            const uint32_t begin = ChunkWord(data, table + kCityEntityClass * 4);
            const uint32_t end = ChunkWord(data, table + (kCityEntityClass + 1) * 4);
            for (uint32_t at = begin; at + size <= end; at += size)
                records.push_back(data.Data() + at);
        }
        return records;
    }

    // Asks the set for static records only; nothing in this fixture activates a live copy. The
    // result is sorted because the tree reports records in its own order.
    std::vector<CityEntitySeen> Visit(float x, float z, float radius, uint32_t entityClass)
    {
        ActiveEntityQuery query;
        query.m_circle = {x, z, radius, entityClass};
        query.m_includeStatic = true;
        CityEntityVisits visits;
        m_set.VisitInCircle(query, visits);
        std::sort(visits.m_seen.begin(), visits.m_seen.end());
        return visits.m_seen;
    }

    std::vector<CityEntitySeen> Scan(float x, float z, float radius) const
    {
        CityEntityVisits visits;
        for (const uint8_t* record : WrittenRecords())
        {
            PackedEntityRecord header{};
            std::memcpy(&header, record, sizeof(header));
            const Vector4 at = header.GetPosition();
            // The tests compare these distances for exact equality, so this expression has to
            // round just as the set's own does. The edge of the circle counts as inside, here as
            // there.
            const float d2 = (at.x - x) * (at.x - x) + (at.z - z) * (at.z - z);
            if (d2 <= radius * radius)
                visits.Visit(record, d2);
        }
        std::sort(visits.m_seen.begin(), visits.m_seen.end());
        return visits.m_seen;
    }

    DemoCityData::Table m_table;
    // Declared before the managers and the set, so it is destroyed after them: the handlers read
    // from its archives, and the set points to the managers.
    DemoLayoutImage m_layout;
    ChunkManager m_atrd{LevelChunkKinds::kAtrdRule, 10, 1};
    ChunkManager m_asrd{LevelChunkKinds::kAsrdRule, 5, 1};
    ActiveEntitySet m_set;
};
} // namespace

// Compares the table with the written records in both directions. The equal counts rule out extra
// records, and the matching afterwards shows that each one belongs to a table entity.
TEST_F(CityEntityFixture, EveryTableEntityIsWrittenOnceInItsRegionsTree)
{
    const std::vector<const uint8_t*> written = WrittenRecords();
    EXPECT_GE(m_atrd.HandlerCount(), 2u) << "the entities lie in several regions";
    // The table's class-8 entities (its spawn points and obstacles are other classes).
    uint32_t first = 0;
    uint32_t last = 0;
    // The table stores type ids and no class, so the class-8 entities are picked by the range of
    // type ids that belongs to the class.
    PackedEntityRecord::GetTypeIdRange(kCityEntityClass, first, last);
    std::vector<std::tuple<float, float, uint32_t>> expected;
    for (const DemoCityData::Entity& entity : m_table.m_entities)
        if (entity.m_typeId >= first && entity.m_typeId <= last)
            expected.emplace_back(entity.m_x, entity.m_z, entity.m_typeId);
    ASSERT_EQ(written.size(), expected.size());
    std::vector<std::tuple<float, float, uint32_t>> found;
    for (const uint8_t* record : written)
    {
        PackedEntityRecord header{};
        std::memcpy(&header, record, sizeof(header));
        EXPECT_EQ(header.GetEntityClass(), kCityEntityClass);
        const Vector4 at = header.GetPosition();
        // The wide form keeps positions to 1/22 m.
        for (const auto& [x, z, type] : expected)
            if (std::abs(x - at.x) < 0.05f && std::abs(z - at.z) < 0.05f && type == header.GetTypeId())
                found.emplace_back(x, z, type);
    }
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
}

TEST_F(CityEntityFixture, TheCircleVisitFindsWhatABruteForceScanOfTheWrittenRecordsFinds)
{
    // A fixed seed repeats the same circles on each run, so a failing one can be reproduced.
    std::mt19937 random(29);
    std::uniform_real_distribution<float> coordinate(-1200.0f, 1200.0f);
    std::uniform_real_distribution<float> radius(1.0f, 600.0f);
    size_t nonEmpty = 0;
    for (int q = 0; q < 400; ++q)
    {
        const float x = coordinate(random);
        const float z = coordinate(random);
        const float r = radius(random);
        const std::vector<CityEntitySeen> visited = Visit(x, z, r, kCityEntityClass);
        ASSERT_EQ(visited, Scan(x, z, r)) << "circle (" << x << ", " << z << ") radius " << r;
        // Two empty lists are also equal. Counting the circles that found something keeps the test
        // from passing on empty results alone.
        nonEmpty += visited.empty() ? 0 : 1;
    }
    EXPECT_GT(nonEmpty, 20u) << "the queries reach the records";
    // Circles centred on each record, and just reaching a neighbour.
    for (const uint8_t* record : WrittenRecords())
    {
        PackedEntityRecord header{};
        std::memcpy(&header, record, sizeof(header));
        const Vector4 at = header.GetPosition();
        for (const float r : {0.0f, 0.5f, 70.0f, 71.0f, 2000.0f})
            ASSERT_EQ(Visit(at.x, at.z, r, kCityEntityClass), Scan(at.x, at.z, r))
                << at.x << ", " << at.z << " r " << r;
        // At radius 0 a record finds itself, since the circle is centred on its decoded position.
        // A count of exactly one also shows that no two class-8 records share a place.
        EXPECT_EQ(Visit(at.x, at.z, 0.0f, kCityEntityClass).size(), 1u);
    }
    // Other classes have no records.
    EXPECT_TRUE(Visit(0.0f, -424.0f, 2000.0f, 9).empty());
    // A circle this wide would reach class-8 records, so the empty result comes from the class
    // filter.
    EXPECT_TRUE(Visit(0.0f, -424.0f, 2000.0f, 0).empty());
}

TEST_F(CityEntityFixture, EveryEntityIsFoundByItsIdAndNothingPastThem)
{
    // Only the permanent region carries an ASRD entry, so exactly one handler is in use.
    ASSERT_EQ(m_asrd.HandlerCount(), 1u);
    const std::vector<EntityRecordEntry> records = DemoCityData::EntityRecords(m_table);
    for (const EntityRecordEntry& entry : records)
    {
        const uint8_t* record = nullptr;
        const uint8_t* next = nullptr;
        const uint32_t id = EntityRecordTreeWriter::RecordId(m_table.m_entityBlock, entry.m_number);
        // Record and next enclose the record's bytes, so their distance must be the length of the
        // entry that was written. This holds for the last record too, because the list has a
        // closing entry after it.
        ASSERT_TRUE(m_set.FindRecordById(id, record, next)) << id;
        ASSERT_EQ(next - record, ptrdiff_t(entry.m_bytes.size()));
        EXPECT_EQ(std::vector<uint8_t>(record, next), entry.m_bytes);
    }
    const uint8_t* record = nullptr;
    const uint8_t* next = nullptr;
    // Record numbers start at 0, so the record count is the first number not in use. The second
    // query asks for number 0 in a block that is not loaded.
    EXPECT_FALSE(m_set.FindRecordById(EntityRecordTreeWriter::RecordId(m_table.m_entityBlock, uint16_t(records.size())),
                                      record, next));
    EXPECT_FALSE(
        m_set.FindRecordById(EntityRecordTreeWriter::RecordId(uint16_t(m_table.m_entityBlock + 1), 0), record, next));
}

namespace
{
/// The bytes of the records a circle visit finds.
class CityRecordBytes final : public EntityRecordVisitor
{
public:
    // Keeps the pointers, since the tests need the fields that follow the common header.
    void Visit(const uint8_t* record, float) override { m_records.push_back(record); }
    std::vector<const uint8_t*> m_records;
};

uint16_t CityRecordHalf(const uint8_t* record, uint32_t at)
{
    // Copies the two bytes, as the offset within a record need not suit a 16-bit read.
    uint16_t half = 0;
    std::memcpy(&half, record + at, sizeof(half));
    return half;
}
} // namespace

// Ties an effect to the prop that switches it. The record carries a region key and a bit; the key
// names the region's static set, and the bit is the index of the prop among that region's
// placements.
TEST_F(CityEntityFixture, TheWispOnTheLampPostCarriesThePostsRegionKeyAndBitAndTheFountainNone)
{
    constexpr uint32_t kEffectClass = 7;
    // The start's region (the south row's middle, 7): its column 1 from the west, row 2 from the north.
    constexpr uint32_t kStartRegion = 7;
    // Finds the one effect at a place. The radius of 0.5 absorbs the rounding of packed positions,
    // and null is returned for no match as well as for several, so an ambiguous place fails the
    // test too.
    const auto recordAt = [&](float x, float z) -> const uint8_t* {
        ActiveEntityQuery query;
        query.m_circle = {x, z, 0.5f, kEffectClass};
        query.m_includeStatic = true;
        CityRecordBytes found;
        m_set.VisitInCircle(query, found);
        return found.m_records.size() == 1 ? found.m_records[0] : nullptr;
    };
    const uint8_t* const wisp = recordAt(-24.0f, -417.0f);
    const uint8_t* const fountain = recordAt(-20.0f, -400.0f);
    ASSERT_NE(wisp, nullptr);
    ASSERT_NE(fountain, nullptr);
    PackedEntityRecord header{};
    std::memcpy(&header, fountain, sizeof(header));
    // The fountain names no prop, so its switch flag must be clear. Its region and bit fields are
    // not looked at.
    EXPECT_EQ(header.m_flags & DemoParticleEffectData::kSwitchableFlag, 0);
    std::memcpy(&header, wisp, sizeof(header));
    ASSERT_NE(header.m_flags & DemoParticleEffectData::kSwitchableFlag, 0);
    // Column 1 and row 2 in a grid three regions wide are region 2 * 3 + 1 = 7. The record holds
    // the key in its byte form and the set id uses the word form, both made from the same pair.
    EXPECT_EQ(CityRecordHalf(wisp, DemoParticleEffectData::kSwitchRegionAt), DemoProjectionData::RegionKeyBytes(1, 2));
    // The same key names the region's static set, whose placement at the bit is the post.
    EXPECT_EQ(DemoCityData::Table::RegionSetId(kStartRegion, 3), DemoProjectionData::RegionKeyWord(1, 2));
    DemoGroundData::Table ground;
    std::vector<DemoCityData::Placement> placements;
    uint32_t tiles = 0;
    std::string error;
    ASSERT_TRUE(DemoGroundData::ReadTable(TAMSOL_DATA_SRC_DIR, ground, error)) << error;
    // Rebuilds the region's placement list from the tables. The bit is meaningful only if this
    // order matches the one used when the effect record was written.
    ASSERT_TRUE(DemoCityData::RegionPlacements(m_table, ground, kStartRegion, 3, placements, tiles, error)) << error;
    const uint16_t bit = CityRecordHalf(wisp, DemoParticleEffectData::kSwitchBitAt);
    // Stops the test before the bit is used as an index.
    ASSERT_LT(bit, placements.size());
    EXPECT_EQ(int32_t(placements[bit].m_model), m_table.FindModel("LampPost"));
    EXPECT_NEAR(placements[bit].m_x, -24.0f, 0.01f);
    EXPECT_NEAR(placements[bit].m_z, -417.0f, 0.01f);
}

// An effect that names a prop must stand where such a prop stands. Otherwise the build has to
// fail, because there would be no placement whose index could be written as the bit.
TEST_F(CityEntityFixture, AnEffectNamingAPropWhereNoneStandsIsRefused)
{
    DemoGroundData::Table ground;
    std::string error;
    ASSERT_TRUE(DemoGroundData::ReadTable(TAMSOL_DATA_SRC_DIR, ground, error)) << error;
    DemoParticleEffectData::PlacedEffect astray;
    astray.m_effectId = DemoParticleEffectData::kWispId;
    // The lamp post stands at x = -24 on this z, so the effect misses it by four units.
    astray.m_x = -20.0f;
    astray.m_y = 6.0f;
    astray.m_z = -417.0f;
    astray.m_switchProp = "LampPost";
    // Changes only this test's table. The layout was written during set-up and does not contain
    // the effect; just the direct build below sees it.
    m_table.m_effects.push_back(astray);
    std::vector<uint8_t> block;
    EXPECT_FALSE(DemoCityData::BuildRegionBlock(m_table, ground, 7, 3, block, error));
    // The message must name both the region and the prop, so that an author can find the faulty
    // entry in the table.
    EXPECT_NE(error.find("region 7: no LampPost stands at the effect's place"), std::string::npos) << error;
}

namespace
{
/// A record of the class at (x, z) with its payload filled with the given byte.
EntityRecordEntry CityEntityRecordAt(uint32_t entityClass, float x, float z, uint8_t fill)
{
    EntityRecordEntry entry;
    // The whole record is filled first and the header copied over its start. In the other order
    // the fill would destroy the class and the position.
    entry.m_bytes.assign(PackedEntityRecord::GetSize(entityClass), fill);
    PackedEntityRecord header{};
    header.SetEntityClass(entityClass);
    header.SetPosition(Vector4(x, 0.0f, z, 1.0f), false);
    std::memcpy(entry.m_bytes.data(), &header, sizeof(header));
    return entry;
}
} // namespace

// Writes a tree from generated records and compares its circle visits with a scan of the same
// list. Every third of the first 700 records is of class 3, which gives 234 of them and 466 of
// class 8; the line and the shared point add 49 more to class 8.
TEST(CityEntityTreeWriter, ATreeOfManyRecordsOfSeveralClassesVisitsAsABruteForceScanDoes)
{
    std::mt19937 random(122);
    std::uniform_real_distribution<float> coordinate(-384.0f, 384.0f);
    std::vector<EntityRecordEntry> records;
    for (int i = 0; i < 700; ++i)
        records.push_back(CityEntityRecordAt(i % 3 == 0 ? 3u : 8u, coordinate(random), coordinate(random), uint8_t(i)));
    // Records on one line and on one point split along the other axis.
    for (int i = 0; i < 40; ++i)
        records.push_back(CityEntityRecordAt(8, 10.0f, float(i) - 20.0f, 0xEE));
    // Nine records with one position cannot be separated along either axis, so equal keys end up
    // on some side of a split and the visit has to follow them there.
    for (int i = 0; i < 9; ++i)
        records.push_back(CityEntityRecordAt(8, -50.0f, -50.0f, 0xDD));
    std::vector<uint8_t> atrd;
    std::string error;
    // The rectangle starts at -384 and is 768 wide on both axes, so it covers exactly the range
    // the coordinates are drawn from.
    ASSERT_TRUE(EntityRecordTreeWriter::WriteTree(records, {-384.0f, -384.0f, 768.0f, 768.0f}, atrd, error)) << error;

    ChunkImage image;
    image.Add(LevelChunkKinds::kAtrd, 3, atrd);
    ASSERT_TRUE(image.Attach());
    ChunkManager manager(LevelChunkKinds::kAtrdRule, 10, 1);
    auto* handler = static_cast<ChunkHandler*>(manager.GetChunkInterface());
    handler->AttachChunk(image.Archive(), 0);
    ASSERT_TRUE(handler->HasData());
    ActiveEntitySet set;
    set.SetStaticSources(nullptr, &manager);
    for (int q = 0; q < 300; ++q)
    {
        const float x = coordinate(random);
        const float z = coordinate(random);
        // The first ten circles have radius 0. After that the radius runs from 10 to 149, and then
        // from 0 to 149 again.
        const float r = q < 10 ? 0.0f : float(q % 150);
        // Both classes are queried at each place, so a visit that strayed into the records of the
        // other class would show.
        for (const uint32_t entityClass : {3u, 8u})
        {
            ActiveEntityQuery query;
            query.m_circle = {x, z, r, entityClass};
            query.m_includeStatic = true;
            CityEntityVisits visits;
            set.VisitInCircle(query, visits);
            CityEntityVisits scan;
            for (const EntityRecordEntry& record : records)
            {
                PackedEntityRecord header{};
                std::memcpy(&header, record.m_bytes.data(), sizeof(header));
                // Decodes the packed header and not the coordinates first drawn, because the tree
                // holds the rounded positions and the comparison is exact.
                const Vector4 at = header.GetPosition();
                const float d2 = (at.x - x) * (at.x - x) + (at.z - z) * (at.z - z);
                if (header.GetEntityClass() == entityClass && d2 <= r * r)
                    scan.m_seen.emplace_back(at.x, at.z, 0u, d2);
            }
            // The scan enters 0 as the type, so the visited types are cleared to match. This has
            // to happen before the sort, which would otherwise order by type as well.
            for (CityEntitySeen& seen : visits.m_seen)
                std::get<2>(seen) = 0;
            std::sort(visits.m_seen.begin(), visits.m_seen.end());
            std::sort(scan.m_seen.begin(), scan.m_seen.end());
            ASSERT_EQ(visits.m_seen, scan.m_seen) << "class " << entityClass << " at " << x << ", " << z << " r " << r;
        }
    }
    // A circle of radius 0 on the shared point stops at the node that equals it (the visit goes on
    // only while the other side is strictly nearer than the radius); any wider one finds them all.
    for (const float r : {0.01f, 1.0f, 5.5f})
    {
        ActiveEntityQuery query;
        query.m_circle = {-50.0f, -50.0f, r, 8};
        query.m_includeStatic = true;
        CityEntityVisits visits;
        set.VisitInCircle(query, visits);
        // At least nine and not exactly nine, since a randomly placed record may also lie within
        // the wider circles.
        EXPECT_GE(visits.m_seen.size(), 9u) << "every record on the shared point, r " << r;
    }
}
