// Object pool and small-block allocator against the general heap, measured in the same run.

#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/SmallBlockAllocator.h"
#include "core/registry/StaticRegistration.h"

#include "bench/KeepResult.h"

#include <benchmark/benchmark.h>

#include <cstddef>

namespace
{

// The last pool number: DeleteObject has to scan every descriptor before it to find it.
constexpr int kBenchPool = 47;
constexpr int kBatch = 64;
constexpr size_t kObjectBytes = 64;
constexpr size_t kSmallBlockBytes = 16;

/// A pooled object of kObjectBytes with a virtual destructor, like most pooled game objects.
class BenchObject
{
public:
    virtual ~BenchObject() = default;
    std::byte m_payload[kObjectBytes - sizeof(void*)] = {};
};

/// Reserves the bench pool, and as many other pools before it as asked, for one benchmark: the
/// game has most pools reserved while it plays, and DeleteObject looks at each reserved pool.
class ReservedPool
{
public:
    explicit ReservedPool(int otherPools = 0) : m_otherPools(otherPools)
    {
        ObjectPool::Reserve(kBenchPool, kBatch);
        for (int pool = 0; pool < m_otherPools; ++pool)
        {
            ObjectPool::Reserve(pool, 1);
        }
    }
    ~ReservedPool()
    {
        ObjectPool::Release(kBenchPool);
        for (int pool = 0; pool < m_otherPools; ++pool)
        {
            ObjectPool::Release(pool);
        }
    }

private:
    int m_otherPools;
};

/// Pools reserved besides the bench pool in the DeleteObject benchmarks: none, and all but the last.
constexpr int kNoOtherPools = 0;
constexpr int kAllOtherPools = kObjectPoolCount - 1;

/// Each iteration makes a batch with make() and releases it with release(pointer), newest first.
template <typename Make, typename Release>
void RunBatches(benchmark::State& state, Make make, Release release)
{
    decltype(make()) made[kBatch];
    for (auto _ : state)
    {
        for (auto& pointer : made)
        {
            pointer = make();
            KeepResult(pointer);
        }
        for (int i = kBatch - 1; i >= 0; --i)
        {
            release(made[i]);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void PoolAllocateFree(benchmark::State& state)
{
    ReservedPool pool;
    RunBatches(
        state, [] { return ObjectPool::Allocate(kBenchPool); },
        [](void* element) { ObjectPool::Free(kBenchPool, element); });
}
BENCHMARK(PoolAllocateFree);

void HeapNewDelete(benchmark::State& state)
{
    RunBatches(
        state, [] { return ::operator new(kObjectBytes); }, [](void* block) { ::operator delete(block); });
}
BENCHMARK(HeapNewDelete);

void PooledCreateDeleteObject(benchmark::State& state)
{
    ReservedPool pool(int(state.range(0)));
    RunBatches(
        state, [] { return static_cast<BenchObject*>(CreateInPool<BenchObject, kBenchPool>()); },
        [](BenchObject* object) { DeleteObject(object); });
}
BENCHMARK(PooledCreateDeleteObject)->Arg(kNoOtherPools)->Arg(kAllOtherPools);

void HeapCreateDeleteObject(benchmark::State& state)
{
    RunBatches(
        state, [] { return new BenchObject(); }, [](BenchObject* object) { delete object; });
}
BENCHMARK(HeapCreateDeleteObject);

/// A heap object deleted through DeleteObject pays for the look-up that finds no pool.
void HeapCreateDeleteObjectThroughPools(benchmark::State& state)
{
    ReservedPool pool(int(state.range(0)));
    RunBatches(
        state, [] { return new BenchObject(); }, [](BenchObject* object) { DeleteObject(object); });
}
BENCHMARK(HeapCreateDeleteObjectThroughPools)->Arg(kNoOtherPools)->Arg(kAllOtherPools);

void SmallBlockAllocateFree(benchmark::State& state)
{
    SmallBlockAllocator allocator;
    RunBatches(
        state, [&] { return allocator.Allocate(kSmallBlockBytes); }, [&](void* block) { allocator.Free(block); });
}
BENCHMARK(SmallBlockAllocateFree);

void HeapSmallNewDelete(benchmark::State& state)
{
    RunBatches(
        state, [] { return ::operator new(kSmallBlockBytes); }, [](void* block) { ::operator delete(block); });
}
BENCHMARK(HeapSmallNewDelete);

} // namespace

static const StaticRegistration s_registration{[] { DeclarePooledType<BenchObject>(kBenchPool); }};
