/*
 * Lends effect instances, emitters and particle buckets by moving them between its free lists and
 * lists that the caller holds. Reset comes first, as it fills the free lists and registers each
 * bucket with the render resource. A request for particles is turned into a mix of bucket sizes,
 * planned in full before a bucket moves. m_freeCapacity is the sum of the slots in the free
 * buckets and has to change with each bucket taken or returned.
 */
#include "effects/particles/ParticlePool.h"

#include "effects/particles/ParticleRenderResource.h"
#include "render/passes/ParticleRecords.h"

#include <algorithm>
#include <iterator>

namespace
{
// Indexes into kBucketSizes, so they must keep its order.
constexpr uint32_t kSize20 = 0;
constexpr uint32_t kSize50 = 1;
constexpr uint32_t kSize100 = 2;
constexpr uint32_t kSize250 = 3;
} // namespace

ParticlePool::ParticlePool() = default;

ParticlePool::~ParticlePool()
{
    Shutdown();
}

int32_t ParticlePool::SizeIndexOf(uint32_t slotCount)
{
    for (uint32_t i = 0; i < kBucketSizeCount; ++i)
        if (kBucketSizes[i] == slotCount)
            return int32_t(i);
    return -1;
}

void ParticlePool::Reset(ParticleRenderResource* resource)
{
    // Empties the free lists first, or a node would be linked twice. Lists still held by callers
    // are void afterwards, since their nodes are linked anew here.
    Shutdown();
    for (ParticleEffectInstance& instance : m_instances)
        m_freeInstances.PushBack(&instance);
    for (ParticleEffectEmitter& emitter : m_emitters)
        m_freeEmitters.PushBack(&emitter);

    // A resource passed in is only borrowed; one created here belongs to the pool until Shutdown.
    if (resource == nullptr)
    {
        m_ownedResource.reset(ParticleRenderResource::CreateFromRenderer());
        resource = m_ownedResource.get();
    }
    m_resource = resource;
    m_resource->BeginRegistration();
    // Runs on across the sizes, so the counts in kBucketsOfSize must not add up to more than
    // m_buckets holds.
    uint32_t next = 0;
    for (uint32_t size = 0; size < kBucketSizeCount; ++size)
    {
        for (uint32_t i = 0; i < kBucketsOfSize[size]; ++i)
        {
            ParticleBucket& bucket = m_buckets[next++];
            bucket.m_slotCount = kBucketSizes[size];
            bucket.m_spriteFlag = 1;
            bucket.m_handle = m_resource->RegisterEmitter(0, bucket.m_slotCount, 1);
            m_freeBuckets[size].PushBack(&bucket);
            m_freeCapacity += bucket.m_slotCount;
        }
    }
    m_resource->EndRegistration();
}

void ParticlePool::Shutdown()
{
    // The owned resource goes back to the renderer, which lets its buffers go in its own time.
    m_ownedResource.reset();
    m_resource = nullptr;
    for (auto& list : m_freeBuckets)
        list.Clear();
    m_freeEmitters.Clear();
    m_freeInstances.Clear();
    m_freeCapacity = 0;
    // Clearing a list resets only its ends, so the links inside the nodes are reset separately,
    // lent ones included.
    for (ParticleBucket& bucket : m_buckets)
        bucket.m_prev = bucket.m_next = nullptr;
    for (ParticleEffectEmitter& emitter : m_emitters)
        emitter.m_prev = emitter.m_next = nullptr;
    for (ParticleEffectInstance& instance : m_instances)
    {
        instance.m_prev = instance.m_next = nullptr;
        instance.m_emitters.Clear();
    }
}

// The instance arrives at the end of `list` with its former contents, as only its links change. On
// false the list is unchanged.
bool ParticlePool::AllocateInstance(ParticleList<ParticleEffectInstance>& list)
{
    ParticleEffectInstance* const instance = m_freeInstances.m_first;
    if (instance == nullptr)
        return false;
    m_freeInstances.Remove(instance);
    list.PushBack(instance);
    return true;
}

bool ParticlePool::AllocateEmitter(ParticleList<ParticleEffectEmitter>& list)
{
    ParticleEffectEmitter* const emitter = m_freeEmitters.m_first;
    if (emitter == nullptr)
        return false;
    m_freeEmitters.Remove(emitter);
    list.PushBack(emitter);
    return true;
}

void ParticlePool::FreeInstance(ParticleList<ParticleEffectInstance>& from, ParticleEffectInstance* instance)
{
    from.Remove(instance);
    // Returned to the back while allocation takes the front, so a released instance waits behind
    // all the other free ones before reuse.
    m_freeInstances.PushBack(instance);
}

void ParticlePool::FreeEmitter(ParticleList<ParticleEffectEmitter>& from, ParticleEffectEmitter* emitter)
{
    from.Remove(emitter);
    m_freeEmitters.PushBack(emitter);
}

bool ParticlePool::AllocateBuckets(uint32_t count, ParticleList<ParticleBucket>& list)
{
    if (m_freeCapacity < count)
        return false;

    // Only counts are planned here, so a request that cannot be met leaves both the pool and the
    // list as they were.
    uint32_t need[kBucketSizeCount] = {};
    for (uint32_t taken = 0; taken < count;)
    {
        const uint32_t rest = count - taken;
        // Takes the largest size that the rest fills, and 50 for a rest of 20 to 99: 130 particles
        // need a 100 and then a 50 for the last 30, 150 slots in all. A count of 0 plans nothing
        // and succeeds.
        const uint32_t size = rest < 20 ? kSize20 : rest < 100 ? kSize50 : rest < 250 ? kSize100 : kSize250;
        ++need[size];
        taken += kBucketSizes[size];
    }

    const uint32_t substitutes[kBucketSizeCount][3] = {
        {kSize50, kSize100, kSize250},
        {kSize20, kSize100, kSize250},
        {kSize20, kSize50, kSize250},
        {kSize100, kSize50, kSize20},
    };
    for (uint32_t short_ = 0; short_ < kBucketSizeCount; ++short_)
    {
        uint32_t extra = 0;
        const uint32_t free = m_freeBuckets[short_].m_count;
        // Replaces missing buckets by other sizes, in the order of the table. `extra` gathers
        // their slots until they cover one missing bucket: with no 100 free, five 20s stand in for
        // it. What is left over counts towards the next missing one.
        while (need[short_] > free)
        {
            const uint32_t* const order = substitutes[short_];
            const uint32_t* const found =
                std::find_if(order, order + 3, [&](uint32_t size) { return m_freeBuckets[size].m_count > need[size]; });
            if (found == order + 3)
                return false;
            // Raised at once, so the next search cannot promise the same free bucket twice.
            ++need[*found];
            extra += kBucketSizes[*found];
            if (extra >= kBucketSizes[short_])
            {
                --need[short_];
                extra -= kBucketSizes[short_];
            }
        }
    }
    for (uint32_t size = 0; size < kBucketSizeCount; ++size)
        if (need[size] > m_freeBuckets[size].m_count)
            return false;

    for (uint32_t size = 0; size < kBucketSizeCount; ++size)
    {
        for (uint32_t i = 0; i < need[size]; ++i)
        {
            // Taken from the end to which FreeBuckets returns them, so the bucket freed last is
            // reused first.
            ParticleBucket* const bucket = m_freeBuckets[size].m_last;
            m_freeBuckets[size].Remove(bucket);
            // Buckets come back with their old records, which must be emptied before the new owner
            // uses the slots.
            ClearBucket(*bucket);
            list.PushBack(bucket);
            m_freeCapacity -= bucket->m_slotCount;
        }
    }
    return true;
}

void ParticlePool::FreeBuckets(ParticleList<ParticleBucket>& list)
{
    // Reads the head afresh each time, because moving a bucket to the free list overwrites its
    // links.
    while (ParticleBucket* const bucket = list.m_first)
    {
        const int32_t size = SizeIndexOf(bucket->m_slotCount);
        if (size < 0)
            return;
        list.Remove(bucket);
        m_freeBuckets[size].PushBack(bucket);
        m_freeCapacity += bucket->m_slotCount;
    }
}

void ParticlePool::ClearBucket(const ParticleBucket& bucket)
{
    if (m_resource == nullptr)
        return;
    const SpriteParticleRecord empty{};
    for (uint32_t slot = 0; slot < bucket.m_slotCount; ++slot)
        m_resource->WriteSpriteParticles({slot, 1, bucket.m_handle, &empty});
}
