/*
 * Creates one dynamic vertex resource per mark group on request, keeps its parameter block alive
 * beside it, and hands the resources over for deferred release on destruction.
 */
#include "vehicles/system/MarkBatchResources.h"

#include "render/services/DeferredResourceRelease.h"
#include "render/services/QuadBatch.h"
#include "render/services/RendererServiceFacade.h"

MarkBatchResources::~MarkBatchResources()
{
    for (SpoolableRenderResource*& resource : m_resources)
    {
        DeferredResourceRelease::Start(resource, GetRendererServiceReleaser());
        resource = nullptr;
    }
}

MarkBatchResources::EMade MarkBatchResources::Make(int32_t group, uint32_t batches, uint32_t quadsPerBatch)
{
    if (group < 0 || group >= kGroups)
        return EMade_Refused;
    // Tested before the block below is filled, because a made resource still points at its
    // parameters and they must not change under it.
    if (m_resources[group] != nullptr)
        return EMade_Made;
    RendererServiceFacade* const renderer = GetRendererServiceFacade();
    // Nothing has been stored yet, so a later call can still make the group once a renderer
    // exists.
    if (renderer == nullptr)
        return EMade_NoRenderer;
    DynamicBufferParameters& parameters = m_parameters[group];
    parameters.m_id = kContainerIds[group];
    parameters.m_subBufferCount = batches;
    parameters.m_verticesPerSubBuffer = quadsPerBatch * QuadBatch::kVerticesPerQuad;
    parameters.m_textureHandle = kVertexFormats[group];
    parameters.m_topology = kTopology;
    renderer->CreateRenderResource(m_resources[group], SpoolableRenderResource::kTypeDynamicVertices,
                                   reinterpret_cast<uintptr_t>(&parameters));
    // The renderer writes the pointer through the array slot; a slot still null is the sign of
    // refusal.
    return m_resources[group] != nullptr ? EMade_Made : EMade_Refused;
}
