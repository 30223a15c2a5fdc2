/*
 * Checks how an active entity set keeps live copies of packed records and finds records by circle
 * or by id. Activate hands out a handle made of a node and a serial, Move may change the node but
 * keeps the serial, and VisitInCircle passes live copies or static records to a visitor, as the
 * query asks. Static records come from two chunk managers given to SetStaticSources, the first for
 * the id look-up and the second for the circle visit. Their data is built byte by byte, and an
 * image must be attached before a handler can take a chunk from it.
 */
#include "tests/support/world/ChunkBytes.h"
#include "world/chunks/ChunkManager.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/static/ActiveEntitySet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
PackedEntityRecord ActiveRecord(uint32_t entityClass, float x, float z, uint16_t flags = 0)
{
    PackedEntityRecord record{};
    // The class bits share m_flags with the other flags, so the plain assignment has to come
    // before SetEntityClass; the other way round it would wipe the class.
    record.m_flags = flags;
    record.SetEntityClass(entityClass);
    record.SetPosition(Vector4(x, 0.0f, z, 1.0f), false);
    return record;
}

/// Every record a visit reports, with its squared distance.
struct RecordedVisits final : EntityRecordVisitor
{
    // Keeps the pointer and not a copy of the record, so a test can tell which stored record was
    // reported. Read it before the set changes.
    void Visit(const uint8_t* record, float distanceSquared) override { m_seen.push_back({record, distanceSquared}); }
    std::vector<std::pair<const uint8_t*, float>> m_seen;
};

// The two switches choose the sources: active for the live copies in the set, includeStatic for
// the records of the attached chunks. With both off a visit reports nothing.
ActiveEntityQuery ActiveQuery(float x, float z, float radius, uint32_t entityClass, bool active, bool includeStatic)
{
    ActiveEntityQuery query;
    query.m_circle.m_x = x;
    query.m_circle.m_z = z;
    query.m_circle.m_radius = radius;
    query.m_circle.m_entityClass = entityClass;
    query.m_includeActive = active;
    query.m_includeStatic = includeStatic;
    return query;
}

class ActiveEntitySetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_set = std::make_unique<ActiveEntitySet>();
        // No static sources by default, so a test sees live copies only unless it attaches chunk
        // data itself.
        m_set->SetStaticSources(nullptr, nullptr);
        m_set->Initialise();
    }
    std::unique_ptr<ActiveEntitySet> m_set;
};
} // namespace

TEST_F(ActiveEntitySetTest, OnlyClassNineIsActivatedAndSerialsCountUp)
{
    // A refused record takes no node. Five records are offered in this test and three accepted,
    // which is the count checked at the end.
    EXPECT_TRUE(m_set->Activate(ActiveRecord(1, 10.0f, 10.0f)).IsNull());
    EXPECT_TRUE(m_set->Activate(ActiveRecord(9, 10.0f, 10.0f, 0)).IsNull() == false);
    const ActiveEntityHandle second = m_set->Activate(ActiveRecord(9, 20.0f, 10.0f));
    const ActiveEntityHandle third = m_set->Activate(ActiveRecord(9, 30.0f, 10.0f));
    ASSERT_FALSE(third.IsNull());
    EXPECT_EQ(third.m_serial, second.m_serial + 1);
    PackedEntityRecord above = ActiveRecord(9, 0.0f, 0.0f);
    // Class 9 is already in the flags, so the OR gives 9 | 40 = 41. Its low four bits are still 9,
    // which means a check that looked at those bits alone would wrongly accept the record.
    above.m_flags = uint16_t(above.m_flags | (40u << PackedEntityRecord::kClassShift));
    EXPECT_TRUE(m_set->Activate(above).IsNull()) << "a class above 15";
    EXPECT_EQ(m_set->NodesInUse(), 3u);
}

// The set holds at most 200 live copies. A full set answers with a null handle, one Deactivate
// makes room for one more, and Initialise empties the set whatever handles are still held outside.
TEST_F(ActiveEntitySetTest, TheTwoHundredAndFirstLiveCopyIsRefused)
{
    std::vector<ActiveEntityHandle> handles;
    for (int i = 0; i < 200; ++i)
    {
        handles.push_back(m_set->Activate(ActiveRecord(9, float(i), 5.0f)));
        ASSERT_FALSE(handles.back().IsNull()) << i;
    }
    EXPECT_TRUE(m_set->Activate(ActiveRecord(9, 1.0f, 1.0f)).IsNull());
    m_set->Deactivate(handles[17]);
    EXPECT_FALSE(m_set->Activate(ActiveRecord(9, 1.0f, 1.0f)).IsNull()) << "a released copy is used again";
    m_set->Initialise();
    EXPECT_EQ(m_set->NodesInUse(), 0u);
    EXPECT_FALSE(m_set->Activate(ActiveRecord(9, 1.0f, 1.0f)).IsNull());
}

// Cells repeat every 1024 units, so records at x = 100 and x = 1124 fall into the same one. The
// visit must therefore compare real distances and cannot trust the cell alone.
TEST_F(ActiveEntitySetTest, PositionsAThousandAndTwentyFourApartShareACellAndOnlyTheNearIsVisited)
{
    EXPECT_EQ(ActiveEntitySet::CellOf(100.0f, 100.0f), ActiveEntitySet::CellOf(1124.0f, 100.0f));
    // A cell border lies at 240, and 303.9 is still in the cell that starts there, which fits
    // cells 64 units wide.
    EXPECT_NE(ActiveEntitySet::CellOf(239.0f, 0.0f), ActiveEntitySet::CellOf(240.0f, 0.0f));
    EXPECT_EQ(ActiveEntitySet::CellOf(240.0f, 0.0f), ActiveEntitySet::CellOf(303.9f, 0.0f));
    const ActiveEntityHandle near = m_set->Activate(ActiveRecord(9, 100.0f, 100.0f));
    ASSERT_FALSE(m_set->Activate(ActiveRecord(9, 1124.0f, 100.0f)).IsNull());
    RecordedVisits visits;
    m_set->VisitInCircle(ActiveQuery(100.0f, 100.0f, 10.0f, 9, true, false), visits);
    ASSERT_EQ(visits.m_seen.size(), 1u);
    // The visitor gets the set's own copy of the record, the one GetInstanceRecord returns, and
    // not the temporary passed to Activate.
    EXPECT_EQ(visits.m_seen[0].first, reinterpret_cast<const uint8_t*>(m_set->GetInstanceRecord(near)));
    EXPECT_NEAR(visits.m_seen[0].second, 0.0f, 0.01f);
    // Two queries share this visitor: one asks for neither source, the other for a class that no
    // live copy has.
    RecordedVisits none;
    m_set->VisitInCircle(ActiveQuery(100.0f, 100.0f, 10.0f, 9, false, false), none);
    m_set->VisitInCircle(ActiveQuery(100.0f, 100.0f, 10.0f, 8, true, false), none);
    EXPECT_TRUE(none.m_seen.empty());
}

TEST_F(ActiveEntitySetTest, AVisitReachesEveryInstanceInTheCircleAcrossCells)
{
    std::vector<Vector4> places;
    // x takes 18 values, from -200 to 191, and z takes 10, from -150 to 129. That makes 180
    // copies, below the limit of 200, so none is refused.
    for (float x = -200.0f; x <= 200.0f; x += 23.0f)
        for (float z = -150.0f; z <= 150.0f; z += 31.0f)
            if (!m_set->Activate(ActiveRecord(9, x, z)).IsNull())
                places.push_back(Vector4(x, 0.0f, z, 1.0f));
    ASSERT_EQ(places.size(), 180u);
    for (const float radius : {0.0f, 30.0f, 64.0f, 150.0f})
    {
        RecordedVisits visits;
        m_set->VisitInCircle(ActiveQuery(7.0f, -3.0f, radius, 9, true, false), visits);
        size_t expected = 0;
        for (const Vector4& place : places)
        {
            const float dx = place.x - 7.0f;
            // The centre's z is -3, hence the plus sign.
            const float dz = place.z + 3.0f;
            // Within a step of the packed position's rounding.
            expected += dx * dx + dz * dz <= radius * radius ? 1 : 0;
        }
        // The expected count uses the exact places while the visit uses packed positions, so a
        // copy close to the edge may fall on either side. The reported distances have no such
        // leeway: none may exceed the squared radius.
        EXPECT_NEAR(double(visits.m_seen.size()), double(expected), 2.0) << radius;
        for (const auto& [record, d2] : visits.m_seen)
            EXPECT_LE(d2, radius * radius);
    }
}

TEST_F(ActiveEntitySetTest, MovesKeepOrChangeTheNodeAndTheRecordFollows)
{
    EXPECT_NO_FATAL_FAILURE(m_set->Deactivate(ActiveEntityHandle()));
    ActiveEntityHandle none;
    // Moving a null handle does nothing. In particular it does not activate the record, although
    // its class would be accepted.
    m_set->Move(none, ActiveRecord(9, 0.0f, 0.0f));
    EXPECT_TRUE(none.IsNull());

    ActiveEntityHandle handle = m_set->Activate(ActiveRecord(9, 100.0f, 100.0f));
    ASSERT_FALSE(handle.IsNull());
    ActiveEntityNode* const first = handle.m_node;
    const uint32_t serial = handle.m_serial;
    // With borders 64 apart and one at 240, x and z from 48 up to 112 form one cell. 100 and 110
    // both lie in it, so the node stays and only its record is rewritten.
    m_set->Move(handle, ActiveRecord(9, 110.0f, 110.0f, 0x0002));
    EXPECT_EQ(handle.m_node, first) << "within the cell";
    EXPECT_EQ(m_set->GetInstanceRecord(handle)->m_flags & 0x0002, 0x0002);
    // x = 400 lies in another cell, so the copy moves to a new node and the handle is updated in
    // place. Callers must go on with the changed handle; the serial still identifies the same
    // instance.
    m_set->Move(handle, ActiveRecord(9, 400.0f, 120.0f, 0x0001));
    EXPECT_NE(handle.m_node, first) << "across a cell border";
    EXPECT_EQ(handle.m_serial, serial);
    // The new record replaces the flags and does not add to them: 0x0002 from the earlier move is
    // gone.
    EXPECT_EQ(m_set->GetInstanceRecord(handle)->m_flags & 0x0003, 0x0001);
    EXPECT_NEAR(m_set->GetInstanceRecord(handle)->GetPosition().x, 400.0f, 0.1f);
    RecordedVisits visits;
    m_set->VisitInCircle(ActiveQuery(400.0f, 120.0f, 1.0f, 9, true, false), visits);
    EXPECT_EQ(visits.m_seen.size(), 1u);
    // Nothing may remain at the former place. Together with the single node in use, this shows
    // that the old node was released.
    RecordedVisits old;
    m_set->VisitInCircle(ActiveQuery(110.0f, 110.0f, 1.0f, 9, true, false), old);
    EXPECT_TRUE(old.m_seen.empty());
    EXPECT_EQ(m_set->NodesInUse(), 1u);
    // A class that refuses takes the instance away.
    m_set->Move(handle, ActiveRecord(3, 400.0f, 120.0f));
    // The handle is cleared along with the node, so passing it on to Move or Deactivate afterwards
    // has no effect.
    EXPECT_TRUE(handle.IsNull());
    EXPECT_EQ(m_set->NodesInUse(), 0u);
}

namespace
{
/// ATRD data holding the class-9 records given (a k-d order of one record per level is any order
/// for a visit that checks each record), with the block rectangle.
std::vector<uint8_t> AtrdWith(const std::vector<PackedEntityRecord>& records, float minX, float minZ, float extent)
{
    // A 32-byte header is followed by 17 offsets and then the records. Entries c and c + 1 bound
    // the records of class c, so 16 classes need a closing entry. Offsets up to entry 9 point at
    // the start of the data and the later ones at its end, which leaves every class but 9 empty.
    // With one record, class 9 spans bytes 100 to 108.
    ChunkBytes b;
    const uint32_t table = 32;
    const uint32_t count = 16;
    const uint32_t data = table + (count + 1) * 4;
    b.U32(0, table).U32(4, count).F32(12, minX).F32(16, minZ).F32(20, extent).F32(24, extent);
    b.U32(28, LevelChunkKinds::kEntityCheckWord);
    for (uint32_t c = 0; c <= count; ++c)
        b.U32(table + c * 4, c <= 9 ? data : data + uint32_t(records.size()) * 8);
    // A single record per tree level keeps the visit exhaustive: one record only.
    for (size_t i = 0; i < records.size(); ++i)
    {
        uint8_t bytes[8];
        std::memcpy(bytes, &records[i], 8);
        for (int k = 0; k < 8; ++k)
            b.U8(data + i * 8 + k, bytes[k]);
    }
    return b.m_bytes;
}
} // namespace

TEST_F(ActiveEntitySetTest, StaticRecordsOfABlockTheCircleOverlapsAreVisited)
{
    ChunkManager atrd(LevelChunkKinds::kAtrdRule, 10, 1);
    ChunkImage image;
    image.Add(LevelChunkKinds::kAtrd, 2, AtrdWith({ActiveRecord(9, 50.0f, 60.0f)}, 0.0f, 0.0f, 100.0f));
    ASSERT_TRUE(image.Attach());
    auto* handler = static_cast<ChunkHandler*>(atrd.GetChunkInterface());
    handler->AttachChunk(image.Archive(), 0);
    ASSERT_TRUE(handler->HasData());
    m_set->SetStaticSources(nullptr, &atrd);
    RecordedVisits visits;
    // The record is 5 units from the centre in z, so its squared distance is about 25. The wide
    // tolerance is for packing: an error of 0.05 in z already changes the square by 0.5.
    m_set->VisitInCircle(ActiveQuery(50.0f, 65.0f, 6.0f, 9, false, true), visits);
    ASSERT_EQ(visits.m_seen.size(), 1u);
    EXPECT_NEAR(visits.m_seen[0].second, 25.0f, 0.5f);
    RecordedVisits outside;
    // This circle reaches x = -1 at most, and the block starts at 0.
    m_set->VisitInCircle(ActiveQuery(-10.0f, 65.0f, 9.0f, 9, false, true), outside);   // the block lies beyond
    m_set->VisitInCircle(ActiveQuery(50.0f, 65.0f, 6.0f, 9, true, false), outside);    // static not asked
    EXPECT_TRUE(outside.m_seen.empty());
}

namespace
{
/// Records at known distances from the origin along x, for the collector.
struct CollectorRecords
{
    // Fills the vector once and for all. At returns pointers into it, and adding a record later
    // could move the storage under them.
    explicit CollectorRecords(const std::vector<float>& distances)
    {
        for (const float d : distances)
            m_records.push_back(ActiveRecord(9, d, 0.0f));
    }
    const uint8_t* At(size_t i) const { return reinterpret_cast<const uint8_t*>(&m_records[i]); }
    std::vector<PackedEntityRecord> m_records;
};
} // namespace

// Until it is full, the collector keeps records in the order they arrive, here the farther one
// first. The third visit meets a full collector: 9 drops out, and 1 and 4 remain with the nearest
// first.
TEST(NearestRecordCollectorTests, KeepsTheNearestInOrderOnceFull)
{
    // Distances 3, 2, 1: squared 9, 4, 1.
    CollectorRecords records({3.0f, 2.0f, 1.0f});
    const uint8_t* held[2] = {};
    NearestRecordCollector collector(0.0f, 0.0f, held, 2);
    collector.Visit(records.At(0), 9.0f);
    collector.Visit(records.At(1), 4.0f);
    EXPECT_EQ(held[0], records.At(0));
    EXPECT_EQ(held[1], records.At(1));
    collector.Visit(records.At(2), 1.0f);
    EXPECT_EQ(collector.Count(), 2u);
    EXPECT_EQ(held[0], records.At(2));
    EXPECT_EQ(held[1], records.At(1));
    collector.Visit(records.At(0), 9.0f);
    EXPECT_EQ(held[1], records.At(1)) << "a farther record is ignored";

    // With a capacity of zero nothing may be written. The array still has one element, so that a
    // stray write would show.
    const uint8_t* none[1] = {};
    NearestRecordCollector empty(0.0f, 0.0f, none, 0);
    empty.Visit(records.At(0), 9.0f);
    empty.Visit(records.At(1), 4.0f);
    EXPECT_EQ(empty.Count(), 0u);
    EXPECT_EQ(none[0], nullptr);
}

namespace
{
/// ASRD data of one block: the entries' packed ids (sorted), each with an 8-byte record after the
/// entry list, and the list's closing entry.
std::vector<uint8_t> AsrdWith(uint16_t block, const std::vector<uint16_t>& packedIds)
{
    // A 12-byte header holds the entry offset, the count, the block number and the check word.
    // Each entry gives its record's offset and, at byte 6, its packed id. The closing entry has id
    // 0xFFFF, and its offset marks where the last real record ends. Record i starts with the word
    // 0xA000 + i, so a test can tell which one it got.
    ChunkBytes b;
    const uint32_t entries = 12;
    const auto count = uint32_t(packedIds.size());
    const uint32_t records = entries + (count + 1) * LevelChunkKinds::kAsrdEntryBytes;
    b.U32(0, entries).U16(4, uint16_t(count)).U16(6, block).U32(8, LevelChunkKinds::kEntityCheckWord);
    for (uint32_t i = 0; i <= count; ++i)
    {
        const uint32_t at = entries + i * LevelChunkKinds::kAsrdEntryBytes;
        b.U32(at, records + i * 8).U16(at + 6, i < count ? packedIds[i] : 0xFFFF);
        b.U32(records + i * 8, 0xA000 + i);
    }
    return b.m_bytes;
}
} // namespace

TEST_F(ActiveEntitySetTest, ARecordIsFoundByIdOnlyInTheFirstLoadedBlockOfItsNumber)
{
    ChunkManager asrd(LevelChunkKinds::kAsrdRule, 5, 1);
    ChunkImage first;
    // A packed id is the block number times 1024 plus the record's number: 2 * 1024 + 9 = 2057.
    // The look-up takes the same pair as (2 << 16) | 9.
    first.Add(LevelChunkKinds::kAsrd, 2, AsrdWith(2, {2 * 1024 + 5, 2 * 1024 + 9}));
    ChunkImage second;
    second.Add(LevelChunkKinds::kAsrd, 2, AsrdWith(2, {2 * 1024 + 7}));
    ASSERT_TRUE(first.Attach());
    ASSERT_TRUE(second.Attach());
    auto* a = static_cast<ChunkHandler*>(asrd.GetChunkInterface());
    a->AttachChunk(first.Archive(), 0);
    auto* b = static_cast<ChunkHandler*>(asrd.GetChunkInterface());
    b->AttachChunk(second.Archive(), 0);
    ASSERT_TRUE(a->HasData() && b->HasData());
    m_set->SetStaticSources(&asrd, nullptr);
    const uint8_t* record = nullptr;
    const uint8_t* next = nullptr;
    // Number 9 is the second entry, so its record starts with 0xA001, and next points at the
    // record of the entry after it.
    ASSERT_TRUE(m_set->FindRecordById((2u << 16) | 9, record, next));
    uint32_t word = 0;
    std::memcpy(&word, record, 4);
    EXPECT_EQ(word, 0xA001u);
    std::memcpy(&word, next, 4);
    EXPECT_EQ(word, 0xA002u) << "the closing entry's record follows";
    EXPECT_FALSE(m_set->FindRecordById((2u << 16) | 7, record, next)) << "the first block of number 2 answers";
    EXPECT_FALSE(m_set->FindRecordById((3u << 16) | 5, record, next)) << "no block 3 is loaded";
    // Once both handlers have given up their chunks, an id that was found before must no longer be
    // found.
    b->DetachChunk();
    a->DetachChunk();
    EXPECT_FALSE(m_set->FindRecordById((2u << 16) | 9, record, next));
}
