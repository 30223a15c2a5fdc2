#pragma once

#include "core/registry/ServiceTypes.h"
#include "effects/particles/ParticleBucket.h"
#include "effects/particles/ParticleEffectEmitter.h"
#include "effects/particles/ParticleEffectInstance.h"
#include "effects/particles/ParticleList.h"
#include "world/WorldServiceIds.h"

#include <cstdint>
#include <memory>

class ParticleRenderResource;

/// Service 126: everything the data-driven particle effects run on, made once: 45 effect
/// instances, 90 effect emitters and 4450 particle slots in 99 buckets of 20, 50, 100 and 250
/// slots, all in one render resource. Effects only move records between its lists.
class ParticlePool
{
public:
    static constexpr uint32_t kInstanceCount = 45;
    static constexpr uint32_t kEmitterCount = 90;
    static constexpr uint32_t kBucketSizeCount = 4;
    static constexpr uint32_t kBucketSizes[kBucketSizeCount] = {20, 50, 100, 250};
    static constexpr uint32_t kBucketsOfSize[kBucketSizeCount] = {60, 25, 10, 4};
    static constexpr uint32_t kBucketCount = 99;
    static constexpr uint32_t kSlotCount = 4450;

    ParticlePool();
    ~ParticlePool();
    ParticlePool(const ParticlePool&) = delete;
    ParticlePool& operator=(const ParticlePool&) = delete;

    /// Every record free; the render resource made (through the renderer, or `resource` when
    /// given) and every bucket registered with it.
    void Reset(ParticleRenderResource* resource = nullptr);
    /// Gives the render resource back and unlinks every record.
    void Shutdown();

    uint32_t CountFreeInstances() const { return m_freeInstances.m_count; }
    uint32_t CountFreeEmitters() const { return m_freeEmitters.m_count; }
    uint32_t GetFreeParticleCapacity() const { return m_freeCapacity; }
    uint32_t CountFreeBuckets(uint32_t sizeIndex) const { return m_freeBuckets[sizeIndex].m_count; }

    bool AllocateInstance(ParticleList<ParticleEffectInstance>& list);
    bool AllocateEmitter(ParticleList<ParticleEffectEmitter>& list);
    void FreeInstance(ParticleList<ParticleEffectInstance>& from, ParticleEffectInstance* instance);
    void FreeEmitter(ParticleList<ParticleEffectEmitter>& from, ParticleEffectEmitter* emitter);
    /// Buckets of at least `count` slots into the list; false, nothing taken, when the free
    /// buckets cannot cover it.
    bool AllocateBuckets(uint32_t count, ParticleList<ParticleBucket>& list);
    void FreeBuckets(ParticleList<ParticleBucket>& list);
    /// An all-zero record into every slot of the bucket.
    void ClearBucket(const ParticleBucket& bucket);

    ParticleRenderResource* GetRenderResource() const { return m_resource; }
    ParticleEffectInstance& GetInstance(uint32_t index) { return m_instances[index]; }

private:
    static int32_t SizeIndexOf(uint32_t slotCount);

    ParticleRenderResource* m_resource = nullptr;
    std::unique_ptr<ParticleRenderResource> m_ownedResource;
    ParticleList<ParticleBucket> m_freeBuckets[kBucketSizeCount];
    ParticleList<ParticleEffectEmitter> m_freeEmitters;
    ParticleList<ParticleEffectInstance> m_freeInstances;
    ParticleBucket m_buckets[kBucketCount];
    uint32_t m_freeCapacity = 0;
    ParticleEffectEmitter m_emitters[kEmitterCount];
    ParticleEffectInstance m_instances[kInstanceCount];
};

TAMSOL_SERVICE_TYPE(EWorldService_ParticlePool, ParticlePool);
