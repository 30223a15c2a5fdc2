#pragma once

#include "render/passes/ParticleRecords.h"

#include <cstdint>

class SpoolableRenderResource;

/// One write into a particle resource: `m_count` records from `m_records` into the slots of the
/// emitter `m_handle` from slot `m_slot` on.
struct ParticleWriteRequest
{
    uint32_t m_slot = 0;
    uint32_t m_count = 0;
    uint32_t m_handle = 0;
    const void* m_records = nullptr;
};

/// The slots of many particle emitters in one primitive-builder render resource: emitters register
/// their slot counts between BeginRegistration and EndRegistration (which makes the buffers), then
/// write records into their slots whenever a particle is born. A resource holds one kind of
/// particle, fixed by its first registration: sprites or lines.
class ParticleRenderResource
{
public:
    /// Over a resource the renderer made (primitive builder kind); null draws nothing.
    explicit ParticleRenderResource(SpoolableRenderResource* resource) : m_resource(resource) {}
    /// Asks the renderer service for a primitive-builder resource, which it gives back at the end.
    static ParticleRenderResource* CreateFromRenderer();
    virtual ~ParticleRenderResource();
    ParticleRenderResource(const ParticleRenderResource&) = delete;
    ParticleRenderResource& operator=(const ParticleRenderResource&) = delete;

    void BeginRegistration() { m_registering = true; }
    /// Room for `capacity` particles drawn with the texture id (effects group in the high 16 bits);
    /// answers the handle their writes and draws name (0 when the resource refuses).
    virtual uint32_t RegisterEmitter(uint32_t texture, uint32_t capacity, uint32_t spriteFlag);
    /// Makes the buffers for every registered emitter; false when they cannot be made.
    bool EndRegistration();

    virtual void WriteSpriteParticles(const ParticleWriteRequest& request);
    virtual void WriteLineParticles(const ParticleWriteRequest& request);

    SpoolableRenderResource* GetResource() const { return m_resource; }
    bool IsRegistering() const { return m_registering; }

private:
    SpoolableRenderResource* m_resource = nullptr;
    bool m_ownedByRenderer = false;
    bool m_registering = false;
};
