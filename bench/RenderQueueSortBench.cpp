// Sorting one full frame of draw-list entries: the queue's radix sort against std::sort under the
// same draw order, on the same entries in the same run. The keys change from one repeat to the next
// (a set of frames is made up front and the repeats cycle through them).

#include "render/queue/DrawListEntry.h"
#include "render/queue/DrawListOrder.h"
#include "render/queue/DrawListSorter.h"
#include "render/effects/GeometryRecord.h"
#include "render/effects/RenderPacket.h"

#include "bench/KeepResult.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr uint32_t kEntries = 65536;
constexpr uint32_t kFrames = 8;

/// Frames of entries shaped like a scene: a few views, most draws opaque, depth-sorted bins with
/// real depths, effect and buffer orders from small sets, packet ids in submission order.
class SortFrames
{
public:
    SortFrames() : m_packets(std::make_unique<RenderPacket[]>(kEntries * kFrames))
    {
        std::mt19937 random(1234);
        const uint32_t bins[] = {0, 5, 10, 12, 16, 20, 22, 33, 34, 36, 38, 39, 41, 43, 45, 60, 70};
        std::uniform_real_distribution<float> depth(1.0f, 500.0f);
        m_frames.resize(kFrames);
        for (uint32_t frame = 0; frame < kFrames; ++frame)
        {
            std::vector<DrawListEntry>& entries = m_frames[frame];
            entries.reserve(kEntries);
            for (uint32_t i = 0; i < kEntries; ++i)
            {
                RenderPacket& packet = m_packets[frame * kEntries + i];
                packet.m_id = i;
                packet.m_depth = depth(random);
                const uint32_t bin = i % 3 == 0 ? bins[random() % 17] : bins[random() % 7];
                const RenderSortKey key = SortKey(random() % 4, bin, random() % 200, random() % 128, 0, random() % 8 == 0);
                entries.push_back(DrawListEntry::MakeDraw(&packet, &m_geometry, key, nullptr));
            }
        }
    }

    const std::vector<DrawListEntry>& Frame(uint32_t index) const { return m_frames[index % kFrames]; }

private:
    GeometryRecord m_geometry{};
    std::unique_ptr<RenderPacket[]> m_packets;
    std::vector<std::vector<DrawListEntry>> m_frames;
};

const SortFrames& Frames()
{
    static const SortFrames frames;
    return frames;
}

template <class SortFunction>
void RunSort(benchmark::State& state, SortFunction&& sort)
{
    std::vector<DrawListEntry> work(kEntries);
    uint32_t frame = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::vector<DrawListEntry>& source = Frames().Frame(frame++);
        std::memcpy(work.data(), source.data(), sizeof(DrawListEntry) * kEntries);
        state.ResumeTiming();
        sort(work.data(), kEntries);
        KeepResult(work.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kEntries);
}

void QueueRadixSort(benchmark::State& state)
{
    auto sorter = std::make_unique<DrawListSorter>();
    RunSort(state, [&](DrawListEntry* entries, uint32_t count) { sorter->Sort(entries, count); });
}
BENCHMARK(QueueRadixSort)->Unit(benchmark::kMicrosecond);

void StdSortBaseline(benchmark::State& state)
{
    RunSort(state, [](DrawListEntry* entries, uint32_t count) { std::sort(entries, entries + count, DrawEntryLess); });
}
BENCHMARK(StdSortBaseline)->Unit(benchmark::kMicrosecond);

void StdStableSort(benchmark::State& state)
{
    RunSort(state,
            [](DrawListEntry* entries, uint32_t count) { std::stable_sort(entries, entries + count, DrawEntryLess); });
}
BENCHMARK(StdStableSort)->Unit(benchmark::kMicrosecond);
}
