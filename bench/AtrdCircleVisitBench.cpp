// The circle visit over the active entity records of one class, at the 100 m radius the litter
// and traffic ask with, against a brute-force scan of the same records (the baseline of the ratio).
// 20 000 records spread over the 11.5 km city.

#include "world/chunks/EntityRecordVisit.h"

#include "bench/KeepResult.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr uint32_t kRecordCount = 20000;
constexpr uint32_t kRecordBytes = 16;   ///< split word at 6, x at 8, z at 12
constexpr float kCityHalfExtent = 5760.0f;   ///< metres
constexpr float kRadius = 100.0f;            ///< metres
constexpr uint32_t kQueryCount = 256;

class BenchLayout final : public EntityRecordLayout
{
public:
    uint32_t RecordSize(uint32_t) const override { return kRecordBytes; }
    void GroundPosition(const uint8_t* record, float& x, float& z) const override
    {
        std::memcpy(&x, record + 8, 4);
        std::memcpy(&z, record + 12, 4);
    }
};

// The count is never reset, so it grows over all passes of one benchmark run.
class CountingVisitor final : public EntityRecordVisitor
{
public:
    void Visit(const uint8_t*, float) override { ++m_count; }
    uint64_t m_count = 0;
};

struct Point
{
    float m_x;
    float m_z;
};

// Orders the half-open range [first, end) as an implicit k-d tree: the median goes to the middle
// index and each half is ordered the same way, so children are found by index and no links are
// stored. For 20 000 points the root is at 10 000 and its children at 5 000 and 15 000.
void BuildTree(std::vector<Point>& points, size_t first, size_t end, int depth, std::vector<uint16_t>& axes)
{
    // Only an empty range stops here. A single point still gets its axis below, then recurses into
    // two empty ranges.
    if (first >= end)
        return;
    const bool alongZ = depth % 2 == 1;
    const size_t node = first + (end - first) / 2;
    // A partition is enough, since the order inside each half is settled by the recursion. Points
    // that equal the median on the split axis may end up on either side of it.
    std::nth_element(points.begin() + first, points.begin() + node, points.begin() + end,
                     [alongZ](const Point& a, const Point& b) { return alongZ ? a.m_z < b.m_z : a.m_x < b.m_x; });
    // This position is final, because both recursive calls leave the node out of their ranges. The
    // axis can therefore be stored by index and still match its point.
    axes[node] = alongZ ? 1 : 0;
    BuildTree(points, first, node, depth + 1, axes);
    BuildTree(points, node + 1, end, depth + 1, axes);
}

/// ATRD data of one class holding every record, in implicit k-d order, and the queries.
struct Scene
{
    Scene()
    {
        std::mt19937 random(77);
        std::uniform_real_distribution<float> coordinate(-kCityHalfExtent, kCityHalfExtent);
        std::vector<Point> points(kRecordCount);
        for (Point& p : points)
            p = {coordinate(random), coordinate(random)};
        std::vector<uint16_t> axes(kRecordCount, 0);
        BuildTree(points, 0, points.size(), 0, axes);
        // The records start right after the header, ten words of 4 bytes. The brute-force scan
        // steps over the same 40 bytes.
        const uint32_t records = 40;
        // 40 + 20 000 * 16 = 320 040 bytes. The size must be set before the header is made, as its
        // last word is that size; the zeros remain in bytes 0 to 5 of each record.
        m_bytes.assign(records + kRecordCount * kRecordBytes, 0);
        const uint32_t header[] = {32, 1, 0, 0, 0, 0, 0, 27, records, uint32_t(m_bytes.size())};
        std::memcpy(m_bytes.data(), header, sizeof(header));
        for (uint32_t i = 0; i < kRecordCount; ++i)
        {
            // Record 3, for example, starts at 40 + 3 * 16 = 88, with its split word at 94, x at
            // 96 and z at 100.
            uint8_t* const record = m_bytes.data() + records + i * kRecordBytes;
            std::memcpy(record + 6, &axes[i], 2);
            std::memcpy(record + 8, &points[i].m_x, 4);
            std::memcpy(record + 12, &points[i].m_z, 4);
        }
        // Centres are drawn from the whole city square, so a circle near its edge reaches past the
        // records.
        for (uint32_t q = 0; q < kQueryCount; ++q)
            m_queries.push_back({coordinate(random), coordinate(random), kRadius, 0});
    }

    DataBounds Data() const { return DataBounds(m_bytes.data(), m_bytes.size()); }

    std::vector<uint8_t> m_bytes;
    std::vector<EntityCircleQuery> m_queries;
};

const Scene& TheScene()
{
    // Built once, on the first call, which both benchmarks make before their timed loop. Sharing
    // it gives them the same records and queries.
    static const Scene s_scene;
    return s_scene;
}

void BM_AtrdCircleVisit(benchmark::State& state)
{
    const Scene& scene = TheScene();
    BenchLayout layout;
    CountingVisitor visitor;
    size_t q = 0;
    for (auto _ : state)
    {
        // Both benchmarks start at query 0 and wrap after 256, so they go through the same circles
        // in the same order.
        VisitAtrdCircle(scene.Data(), layout, scene.m_queries[q++ % kQueryCount], visitor);
        KeepResult(visitor.m_count);
    }
}

void BM_BruteForceCircleScan(benchmark::State& state)
{
    const Scene& scene = TheScene();
    BenchLayout layout;
    CountingVisitor visitor;
    const uint8_t* const records = scene.m_bytes.data() + 40;
    size_t q = 0;
    for (auto _ : state)
    {
        const EntityCircleQuery& query = scene.m_queries[q++ % kQueryCount];
        const float r2 = query.m_radius * query.m_radius;
        for (uint32_t i = 0; i < kRecordCount; ++i)
        {
            float x = 0.0f;
            float z = 0.0f;
            layout.GroundPosition(records + i * kRecordBytes, x, z);
            const float d2 = (x - query.m_x) * (x - query.m_x) + (z - query.m_z) * (z - query.m_z);
            // Squares are compared to avoid a root, and the edge counts as inside: offsets of 60
            // and 80 m give 3 600 + 6 400 = 10 000, which equals r2.
            if (d2 <= r2)
                visitor.Visit(records + i * kRecordBytes, d2);
        }
        KeepResult(visitor.m_count);
    }
}
} // namespace

BENCHMARK(BM_AtrdCircleVisit);
BENCHMARK(BM_BruteForceCircleScan);
