// The look-ups over level chunk data: packed-id searches, the circle visit of the entity records,
// the room matrices, the projection meshes, and the receiver lists chunk loaders are given.
#include "core/files/ChunkLoader.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/world/ChunkBytes.h"
#include "tests/support/world/DataReportCapture.h"
#include "tests/support/world/LevelArchives.h"
#include "world/chunks/CityServiceCache.h"
#include "world/chunks/EntityRecordVisit.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/chunks/LevelChunkLookups.h"
#include "world/WorldServiceIds.h"
#include "world/chunks/SceneChunkManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace LevelChunkKinds;

namespace
{
// Refers to the caller's bytes without copying them: the look-ups answer pointers into them, which
// the tests compare with m_bytes.data(). The ChunkBytes must therefore outlive the bounds and not
// grow meanwhile.
DataBounds Bounds(const ChunkBytes& bytes)
{
    return DataBounds(bytes.m_bytes.data(), bytes.m_bytes.size());
}

/// Sorted records of `size` bytes with packed ids at `idAt`, behind a header {?, count, offset}.
ChunkBytes SortedRecords(const std::vector<uint16_t>& ids, uint32_t size, uint32_t idAt, uint32_t first)
{
    ChunkBytes bytes;
    // The ids must come in already sorted, as nothing here orders them. Grow() gives the last
    // record its full size although only its id is written.
    bytes.U32(4, uint32_t(ids.size())).U32(8, first);
    bytes.Grow(first + ids.size() * size);
    for (size_t i = 0; i < ids.size(); ++i)
        bytes.U16(first + i * size + idAt, ids[i]);
    return bytes;
}
} // namespace

TEST(PackedIdSearch, AnodPropAndAsrdFindExactlyTheStoredIds)
{
    // Packed ids of tables 0, 1 and 3: expanded they are (table << 16 | index), still sorted.
    const std::vector<uint16_t> ids = {3, 1023, 1024, 1030, 3 * 1024 + 7};
    const ChunkBytes anod = SortedRecords(ids, kAnodRecordBytes, 28, 16);
    const ChunkBytes prop = SortedRecords(ids, kPropRecordBytes, 12, 24);
    ChunkBytes asrd;
    asrd.U32(0, 12).U16(4, uint16_t(ids.size())).U32(8, kEntityCheckWord);
    // Writes one entry more than the count says: a closing one with id 0xFFFF behind the five real
    // ones, so the table runs from 12 to 12 + 6 * 8 = 60.
    for (size_t i = 0; i <= ids.size(); ++i)
        asrd.U16(12 + i * 8 + 6, i < ids.size() ? ids[i] : 0xFFFF);
    ASSERT_TRUE(CheckAnod(Bounds(anod)) && CheckProp(Bounds(prop)) && CheckAsrd(Bounds(asrd)));
    for (size_t i = 0; i < ids.size(); ++i)
    {
        // An id packs as table * 1024 + index, so the neighbours 1023 and 1024 expand to 1023 and
        // 65536, and the last, 3079, to 3 * 65536 + 7 = 196615.
        const uint32_t id = ExpandPackedId(ids[i]);
        EXPECT_EQ(LevelChunkLookups::FindAnodRecord(Bounds(anod), id), anod.m_bytes.data() + 16 + i * kAnodRecordBytes);
        EXPECT_EQ(LevelChunkLookups::FindPropRecord(Bounds(prop), id), prop.m_bytes.data() + 24 + i * kPropRecordBytes);
        EXPECT_EQ(LevelChunkLookups::FindAsrdEntry(Bounds(asrd), id), asrd.m_bytes.data() + 12 + i * 8);
    }
    // These probe the ends and the gaps: 0 lies below the first id, 4 and 1022 between stored
    // ones, 65541 just below the stored 65542 and 196616 just above the last. A search that
    // answers the nearest record instead of an equal one fails here.
    for (uint32_t missing : {0u, 4u, 1022u, 65536u + 5u, 3u * 65536u + 8u, 0xFFFFFFFFu})
    {
        EXPECT_EQ(LevelChunkLookups::FindAnodRecord(Bounds(anod), missing), nullptr) << missing;
        EXPECT_EQ(LevelChunkLookups::FindPropRecord(Bounds(prop), missing), nullptr) << missing;
        EXPECT_EQ(LevelChunkLookups::FindAsrdEntry(Bounds(asrd), missing), nullptr) << missing;
    }
    EXPECT_EQ(ExpandPackedId(1030), 65536u + 6u);
}

namespace
{
/// Records of 16 bytes: the split word at 6, x at 8 and z at 12; class 1 has records of 0 bytes.
class SyntheticLayout final : public EntityRecordLayout
{
public:
    static constexpr uint32_t kSize = 16;
    uint32_t RecordSize(uint32_t entityClass) const override { return entityClass == 1 ? 0 : kSize; }
    void GroundPosition(const uint8_t* record, float& x, float& z) const override
    {
        std::memcpy(&x, record + 8, 4);
        std::memcpy(&z, record + 12, 4);
    }
};

struct Point
{
    float m_x;
    float m_z;
    uint32_t m_id;
};

/// Lays points out as an implicit k-d tree: the middle element of each range is its node.
void BuildTree(std::vector<Point>& points, size_t first, size_t end, int depth, std::vector<uint16_t>& axes)
{
    if (first >= end)
        return;
    // The axis alternates with depth, x at even and z at odd depths, and goes into axes so that it
    // can be stored as the record's split word.
    const bool alongZ = depth % 2 == 1;
    std::sort(points.begin() + first, points.begin() + end,
              [alongZ](const Point& a, const Point& b) { return alongZ ? a.m_z < b.m_z : a.m_x < b.m_x; });
    // After the sort nothing before the node lies above it on this axis and nothing behind it lies
    // below; equal values may fall on either side. The calls below sort only their own half, so
    // the node stays put. For 501 points the root is 250, with children 125 and 251 + 125 = 376.
    const size_t node = first + (end - first) / 2;
    axes[node] = alongZ ? 1 : 0;
    BuildTree(points, first, node, depth + 1, axes);
    BuildTree(points, node + 1, end, depth + 1, axes);
}

/// ATRD data of classes 0 (the points), 1 (size 0) and 2 (the points again).
ChunkBytes AtrdOf(const std::vector<Point>& points, const std::vector<uint16_t>& axes)
{
    ChunkBytes bytes;
    const uint32_t table = 32;
    const uint32_t classes = 3;
    // With 501 points the 4 class offsets fill 32 to 48, a span is 501 * 16 = 8016 bytes, and the
    // offsets read 48, 8064, 8064 and 16080. Class 1 begins and ends at 8064 and so is empty; the
    // fourth offset closes class 2.
    const uint32_t records = table + (classes + 1) * 4;
    const uint32_t span = uint32_t(points.size()) * SyntheticLayout::kSize;
    bytes.U32(0, table).U32(4, classes).U32(28, kEntityCheckWord);
    bytes.U32(table, records).U32(table + 4, records + span).U32(table + 8, records + span).U32(table + 12, records + 2 * span);
    for (uint32_t copy = 0; copy < 2; ++copy)
        for (size_t i = 0; i < points.size(); ++i)
        {
            const size_t at = records + copy * span + i * SyntheticLayout::kSize;
            bytes.U32(at, points[i].m_id).U16(at + 6, axes[i]).F32(at + 8, points[i].m_x).F32(at + 12, points[i].m_z);
        }
    return bytes;
}

class CollectingVisitor final : public EntityRecordVisitor
{
public:
    void Visit(const uint8_t* record, float distanceSquared) override
    {
        uint32_t id = 0;
        std::memcpy(&id, record, 4);
        m_ids.push_back(id);
        m_distances.push_back(distanceSquared);
    }
    std::vector<uint32_t> m_ids;
    std::vector<float> m_distances;
};
} // namespace

TEST(AtrdCircleVisit, FindsExactlyTheRecordsABruteForceScanFinds)
{
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> coordinate(-1000.0f, 1000.0f);
    std::vector<Point> points;
    for (uint32_t i = 0; i < 500; ++i)
        points.push_back({coordinate(random), coordinate(random), i});
    // Its squared distance of 100 equals the squared radius, so a visit that compares with <
    // instead of <= loses id 500.
    points.push_back({10.0f, 0.0f, 500});    // exactly on the edge of the first query
    std::vector<uint16_t> axes(points.size(), 0);
    // This reorders the points, so from here on a record is known by its m_id and no longer by its
    // place.
    BuildTree(points, 0, points.size(), 0, axes);
    const ChunkBytes data = AtrdOf(points, axes);
    ASSERT_TRUE(CheckAtrd(Bounds(data)));
    SyntheticLayout layout;

    std::vector<EntityCircleQuery> queries = {{0.0f, 0.0f, 10.0f, 0}, {0.0f, 0.0f, 100.0f, 2}};
    // Radii grow from 20 to 20 + 39 * 12 = 488. The queries alternate between classes 0 and 2,
    // which hold the same records, so one scan of points gives the expected ids for either.
    for (int i = 0; i < 40; ++i)
        queries.push_back({coordinate(random), coordinate(random), 20.0f + float(i) * 12.0f, uint32_t(i % 2 == 0 ? 0 : 2)});
    for (const EntityCircleQuery& query : queries)
    {
        CollectingVisitor visitor;
        VisitAtrdCircle(Bounds(data), layout, query, visitor);
        std::vector<uint32_t> expected;
        for (const Point& p : points)
        {
            const float dx = p.m_x - query.m_x;
            const float dz = p.m_z - query.m_z;
            if (dx * dx + dz * dz <= query.m_radius * query.m_radius)
                expected.push_back(p.m_id);
        }
        // The visit follows the tree and the scan the array, so the orders differ. Sorting keeps
        // duplicates, so a record visited twice still fails the comparison.
        std::sort(visitor.m_ids.begin(), visitor.m_ids.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(visitor.m_ids, expected) << query.m_x << ", " << query.m_z << " r " << query.m_radius;
    }
    CollectingVisitor none;
    // No point can lie farther than about 1414 from the origin, so radius 5000 would take in each
    // record; an empty result comes from the class alone.
    VisitAtrdCircle(Bounds(data), layout, {0.0f, 0.0f, 5000.0f, 1}, none);
    EXPECT_TRUE(none.m_ids.empty()) << "a class of size 0 has no records";
    // Classes run from 0 to 2. For class 3 the start would be the closing offset and the end would
    // be read out of the first record, so the class has to be checked against the count first.
    VisitAtrdCircle(Bounds(data), layout, {0.0f, 0.0f, 5000.0f, 3}, none);
    EXPECT_TRUE(none.m_ids.empty()) << "past the classes";
}

TEST(RoomTableMatrices, AreAsComputedDirectlyAndTheOutsideKeepsItsOwn)
{
    // Rooms 0 (box 0) and 1 (boxes 1 and 2); box 2 has a column of length 0.
    ChunkBytes bytes;
    // Two rooms of 24 bytes from 48 on reach 96, where three boxes of 64 bytes follow. In a room
    // the word at 16 is its number of boxes and the one at 20 its first box.
    const uint32_t rooms = 48;
    const uint32_t boxes = 96;
    bytes.U32(16, 2).U32(20, rooms).U32(28, 96).U32(36, 96).U32(44, boxes);
    bytes.U32(rooms + 16, 1).U32(rooms + 20, 0).U32(rooms + 24 + 16, 2).U32(rooms + 24 + 20, 1);
    // Elements are in rows of four, so column k is k, 4 + k, 8 + k and 12 + k. Column 0 of m1 is
    // 2, 0, 0, 5 with length sqrt(29). Column 0 of m2 is 0, 0, 0, 1, which has length 1 because
    // the fourth row counts.
    const float m1[16] = {2, 0, 0, 0, 0, 0, 3, 0, 0, 4, 0, 0, 5, 6, 7, 1};
    const float m2[16] = {0, 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    for (int i = 0; i < 16; ++i)
    {
        bytes.F32(boxes + i * 4, float(i));
        bytes.F32(boxes + 64 + i * 4, m1[i]);
        bytes.F32(boxes + 128 + i * 4, m2[i]);
    }
    ChunkImage image;
    image.Add(kIrdt, 3, bytes.m_bytes);
    ASSERT_TRUE(image.Attach());
    ServiceRegistryScope registry;
    SceneChunkFacadeB facade;
    auto* handler = static_cast<IrdtHandler*>(facade.GetChunkInterface());
    handler->AttachChunk(image.Archive(), 0);
    ASSERT_TRUE(handler->HasData());
    EXPECT_EQ(handler->PreparedMatrix(0), nullptr) << "the outside's box is left as stored";

    for (uint32_t index : {1u, 2u})
    {
        const float* m = index == 1 ? m1 : m2;
        const Matrix44* prepared = handler->PreparedMatrix(index);
        ASSERT_NE(prepared, nullptr);
        float got[16];
        std::memcpy(got, prepared, sizeof(got));
        float expected[16];
        float scale[3];
        for (int k = 0; k < 3; ++k)
        {
            float length = 0.0f;
            for (int row = 0; row < 4; ++row)
                length += m[row * 4 + k] * m[row * 4 + k];
            length = std::sqrt(length);
            // A length of 0 would give scale 0, since dividing by it would put infinities or NaN
            // into the matrix.
            scale[k] = length > 0.0f ? 1.0f / length : 0.0f;
        }
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k)
                expected[row * 4 + k] = k < 3 ? m[row * 4 + k] * scale[k] : m[row * 4 + k];
        // The scales replace the first row after it has served for the lengths. For m1, element 0
        // becomes 1 / sqrt(29), about 0.186, and not 2 / sqrt(29), while element 12 is 5 /
        // sqrt(29), about 0.928. The fourth column is copied unscaled except for element 3, which
        // is set to 1.
        expected[0] = scale[0];
        expected[1] = scale[1];
        expected[2] = scale[2];
        expected[3] = 1.0f;
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(got[i], expected[i]) << "matrix " << index << " element " << i;
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(got[i]));
    }
    handler->DetachChunk();
    EXPECT_EQ(handler->PreparedMatrix(1), nullptr);
    ChunkInterface* chunk = handler;
    facade.OnLoaderDestroyed(chunk);
}

TEST(ProjectionMeshes, AnswerTheirTrianglesVerticesAndBaseHeight)
{
    ChunkBytes bytes;
    // Key 42 and two models, then one offset per model: 0 says that model 0 has no mesh, 16 is
    // where the mesh of model 1 starts. The mesh has its triangle count at 0, its base height at 8
    // and its triangles from 12, which is byte 28.
    bytes.U32(0, 42).U32(4, 2).U32(8, 0).U32(12, 16);
    bytes.U32(16, 1).U32(20, 0).F32(24, 2.5f).U8(28, 0).U8(29, 1).U8(30, 2);
    const int8_t vertices[9] = {1, 2, 3, -4, -5, -6, 7, 8, 9};
    // The vertices follow the triangles directly, at 28 + 1 * 3 = 31, as three signed bytes each.
    // They end the entry at 40, so vertex 3, asked for below, would start past the data.
    for (int i = 0; i < 9; ++i)
        bytes.U8(31 + i, uint8_t(vertices[i]));
    const DataBounds data = Bounds(bytes);
    ASSERT_TRUE(CheckPrjt(data));
    EXPECT_FALSE(LevelChunkLookups::PrjtHasMesh(data, 0));
    EXPECT_TRUE(LevelChunkLookups::PrjtHasMesh(data, 1));
    EXPECT_FALSE(LevelChunkLookups::PrjtHasMesh(data, 2)) << "a model index of n or more has no mesh";
    EXPECT_EQ(LevelChunkLookups::PrjtBaseHeight(data, 1), 2.5f);
    // A model without a mesh also answers 0, so only PrjtHasMesh() tells it from a mesh whose base
    // height is 0.
    EXPECT_EQ(LevelChunkLookups::PrjtBaseHeight(data, 0), 0.0f);
    EXPECT_EQ(LevelChunkLookups::PrjtTriangleCount(data, 1), 1u);
    EXPECT_EQ(LevelChunkLookups::PrjtTriangleCount(data, 0), 0u);
    uint8_t triangle[3];
    ASSERT_TRUE(LevelChunkLookups::PrjtTriangle(data, 1, 0, triangle));
    EXPECT_EQ(triangle[2], 2);
    EXPECT_FALSE(LevelChunkLookups::PrjtTriangle(data, 1, 1, triangle));
    int8_t vertex[3];
    ASSERT_TRUE(LevelChunkLookups::PrjtVertex(data, 1, 1, vertex));
    EXPECT_EQ(vertex[0], -4);
    EXPECT_EQ(vertex[2], -6);
    EXPECT_FALSE(LevelChunkLookups::PrjtVertex(data, 1, 3, vertex));

    ServiceRegistryScope registry;
    ChunkManager manager(kPrjtRule, 9, 0);
    ChunkImage image;
    image.Add(kPrjt, 1, bytes.m_bytes);
    ASSERT_TRUE(image.Attach());
    auto* handler = static_cast<ChunkHandler*>(manager.GetChunkInterface());
    handler->AttachChunk(image.Archive(), 0);
    EXPECT_EQ(LevelChunkLookups::FindPrjtByKey(manager, 42), handler);
    EXPECT_EQ(LevelChunkLookups::FindPrjtByKey(manager, 41), nullptr);
}

namespace
{
/// Two receivers of the same tag, as a loader's list may hold them.
class ChunkLoaderListTest : public ::testing::Test
{
protected:
    ServiceRegistryScope m_registry;
    FileSystemTestScope m_files{EPlatformBackend_Null};
    DataReportCapture m_reports;
};
} // namespace

TEST_F(ChunkLoaderListTest, ATagTwiceInAListKeepsTheLaterReceiver)
{
    ASSERT_TRUE(m_files.IsReady());
    m_files.Put("A.chunk", MarkedArchive({6}));
    LoggingReceiver earlier;
    LoggingReceiver later;
    ChunkResource* const receivers[] = {&earlier, nullptr, &later};
    {
        // Locals go in reverse order, so the loader ends before the archive it reads from, and the
        // block ends both before the logs are compared.
        ChunkArchive archive;
        ASSERT_TRUE(archive.OpenStreamed("A.chunk"));
        ChunkLoader loader;
        ASSERT_TRUE(loader.Init(std::begin(receivers), std::end(receivers), 0, nullptr));
        ASSERT_TRUE(loader.LoadEntry(&archive, 0));
        for (int poll = 0; poll < 100 && !loader.Poll(); ++poll)
        {
        }
        // Detaching is finished by polling as well, so the loader is polled until it is done
        // before it goes out of scope.
        loader.DetachAll();
        while (!loader.Poll())
        {
        }
    }
    EXPECT_TRUE(earlier.m_log.empty());
    EXPECT_EQ(later.m_log, (std::vector<std::string>{"attach 6", "detach"}));
}

TEST_F(ChunkLoaderListTest, TheCityServiceCacheMakesItsReceiversListsThemByLoaderTypeAndReleasesThem)
{
    CityServiceCache cache;
    cache.Fetch();
    for (int number : {EService_JnrChunkManager, EService_GebiChunkManager, EService_GebrChunkManager,
                       EService_SceneChunkManager, EService_SceneChunkFacadeB, EService_IdLookupTable,
                       EService_OcclusionCuller})
        EXPECT_NE(ServiceTable[number], nullptr) << number;
    const std::vector<ChunkResource*>& type1 = cache.CityList(1);
    ASSERT_EQ(type1.size(), 8u);
    EXPECT_EQ(type1[0], GetService<ChunkManager>(EService_JnrChunkManager));
    EXPECT_EQ(type1[7], GetService<ChunkManager>(EService_PrjtChunkManager));
    EXPECT_TRUE(cache.CityList(2).empty());
    ASSERT_EQ(cache.CityList(0).size(), 11u);
    EXPECT_EQ(cache.CityList(0)[1], GetServiceInSlot<ChunkResource>(EWorldService_AiExportResource))
        << "the road network's export follows the renderer";

    ChunkLoader* loader = nullptr;
    ASSERT_NE(cache.CreateCityChunkLoader(loader, 1, 4096), nullptr);
    EXPECT_EQ(loader->MappedCount(), 8u);
    // The loader takes its handlers when it is created, before an entry is loaded, and
    // DestroyLoader() gives them back. Both loaders are therefore destroyed before Release() takes
    // the managers away.
    EXPECT_EQ(GetService<ChunkManager>(EService_GebiChunkManager)->HandlerCount(), 1u);
    cache.DestroyLoader(loader);
    EXPECT_EQ(GetService<ChunkManager>(EService_GebiChunkManager)->HandlerCount(), 0u) << "handlers go with their loader";
    // A type without a list still gets a loader, so the answer is not null; the mapped count of 0
    // is what shows it.
    ASSERT_NE(cache.CreateCityChunkLoader(loader, 2, 0), nullptr);
    EXPECT_EQ(loader->MappedCount(), 0u) << "type 2 has no list";
    cache.DestroyLoader(loader);

    cache.Release();
    for (int number : {EService_JnrChunkManager, EService_SceneChunkManager, EService_SceneChunkFacadeB,
                       EService_IdLookupTable, EService_OcclusionCuller})
        EXPECT_EQ(ServiceTable[number], nullptr) << number;
}
