// The streamed-resource heap: the same-size reuse that the deferred free makes free of walks,
// and a spooler-like churn of 2048-aligned blocks of mixed sizes whose cost grows with the chain.

#include "core/memory/HeapBig.h"

#include "bench/KeepResult.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace
{
constexpr uint32_t kRegionBytes = 64u << 20;
constexpr uint32_t kStreamAlignment = 2048;   ///< file reads land directly in the blocks
constexpr int32_t kMinBlockBytes = 2 << 10;
constexpr int32_t kMaxBlockBytes = 256 << 10;

struct Region
{
    Region() : m_bytes(kRegionBytes) { m_heap.Initialise(m_bytes.data(), kRegionBytes); }

    std::vector<uint8_t> m_bytes;
    HeapBig m_heap;
};

void BM_HeapBigSameSizeReuse(benchmark::State& state)
{
    Region region;
    for (auto _ : state)
    {
        void* block = region.m_heap.AllocateAligned(kStreamAlignment, 64 << 10);
        KeepResult(block);
        region.m_heap.Free(block);
    }
}

void BM_HeapBigMixedChurn(benchmark::State& state)
{
    Region region;
    std::mt19937 random(9);
    std::uniform_int_distribution<int32_t> sizes(kMinBlockBytes, kMaxBlockBytes);
    std::vector<void*> live(size_t(state.range(0)), nullptr);
    for (auto& block : live)
        block = region.m_heap.AllocateAligned(kStreamAlignment, sizes(random));
    for (auto _ : state)
    {
        void*& slot = live[random() % live.size()];
        region.m_heap.Free(slot);
        slot = region.m_heap.AllocateAligned(kStreamAlignment, sizes(random));
        if (slot == nullptr)
        {
            state.SkipWithError("region exhausted");
            break;
        }
    }
}
}

BENCHMARK(BM_HeapBigSameSizeReuse);
BENCHMARK(BM_HeapBigMixedChurn)->ArgName("live_blocks")->Arg(32)->Arg(128);
