/*
 * Shares one primitive-builder render resource among many particle emitters and copies their
 * records into it. Registration hands out handles, EndRegistration then makes the buffers, and
 * later writes name a handle and a first slot. With no resource beneath, registration answers 0
 * and writes return at once.
 */
#include "effects/particles/ParticleRenderResource.h"

#include "render/passes/ParticleVertexWriter.h"
#include "render/resources/SpoolableRenderResource.h"
#include "render/services/DeferredResourceRelease.h"
#include "render/services/RendererServiceFacade.h"

ParticleRenderResource* ParticleRenderResource::CreateFromRenderer()
{
    SpoolableRenderResource* resource = nullptr;
    if (RendererServiceFacade* const renderer = GetRendererServiceFacade())
        renderer->CreateRenderResource(resource, SpoolableRenderResource::kTypeDynamicIndices, 0);
    // The wrapper is made even when the renderer is absent or gave nothing, so the caller gets an
    // object either way; the flag then stays false and the destructor releases nothing.
    auto* const made = new ParticleRenderResource(resource);
    made->m_ownedByRenderer = resource != nullptr;
    return made;
}

ParticleRenderResource::~ParticleRenderResource()
{
    // A resource passed to the constructor stays with whoever passed it.
    if (!m_ownedByRenderer || m_resource == nullptr)
        return;
    // The renderer may still draw from it this frame: the job releases it once nothing is pending.
    DeferredResourceRelease::Start(m_resource, GetRendererServiceReleaser());
    m_resource = nullptr;
}

uint32_t ParticleRenderResource::RegisterEmitter(uint32_t texture, uint32_t capacity, uint32_t spriteFlag)
{
    if (m_resource == nullptr)
        return 0;
    const uint32_t kind = spriteFlag != 0 ? EParticleKind_Sprite : EParticleKind_Line;
    return m_resource->AddPrimitive({texture, capacity, kind});
}

bool ParticleRenderResource::EndRegistration()
{
    m_registering = false;
    return m_resource != nullptr && m_resource->CreateBuffers();
}

void ParticleRenderResource::WriteSpriteParticles(const ParticleWriteRequest& request)
{
    if (m_resource == nullptr || request.m_handle == 0)
        return;
    // The records arrive untyped and the cast is unchecked: they must be SpriteParticleRecord, the
    // kind this handle was registered with.
    const ParticleRecordList<SpriteParticleRecord> list{request.m_count,
                                                        static_cast<const SpriteParticleRecord*>(request.m_records)};
    m_resource->UploadPrimitives(request.m_handle, list, request.m_slot);
}

void ParticleRenderResource::WriteLineParticles(const ParticleWriteRequest& request)
{
    if (m_resource == nullptr || request.m_handle == 0)
        return;
    const ParticleRecordList<LineParticleRecord> list{request.m_count,
                                                      static_cast<const LineParticleRecord*>(request.m_records)};
    m_resource->UploadPrimitives(request.m_handle, list, request.m_slot);
}
