/*
 * Builds, draws and frees a set of quads together with the dynamic vertex resource behind it.
 * Create asks the renderer for the resource and then sets the batch up on it, Draw works only once
 * both have succeeded, and Release drops the batch before the resource it reads.
 */
#include "effects/manager/OverlayQuadBatch.h"

#include "core/maths/Matrix44.h"
#include "render/services/DeferredResourceRelease.h"
#include "render/services/RendererServiceFacade.h"

namespace
{
/// Quads are lists of four vertices.
constexpr uint32_t kQuadTopology = 4;
} // namespace

void OverlayQuadBatch::Create(const Descriptor& descriptor, uint32_t quads)
{
    Release();
    RendererServiceFacade* const renderer = GetRendererServiceFacade();
    if (renderer == nullptr)
        return;
    m_parameters.m_id = descriptor.m_id;
    m_parameters.m_subBufferCount = 1;
    m_parameters.m_verticesPerSubBuffer = descriptor.m_vertices;
    m_parameters.m_textureHandle = descriptor.m_texture;
    m_parameters.m_topology = kQuadTopology;
    renderer->CreateRenderResource(m_resource, SpoolableRenderResource::kTypeDynamicVertices,
                                   reinterpret_cast<uintptr_t>(&m_parameters));
    if (m_resource == nullptr)
        return;
    // The id fills the upper half of the handle: id 1070 gives 1070 * 65536 = 70123520.
    m_exists = m_batch.Initialise(quads, descriptor.m_id << 16, descriptor.m_texture, m_resource, nullptr);
}

void OverlayQuadBatch::Release()
{
    if (m_exists)
        m_batch.Release();
    m_exists = false;
    if (m_resource != nullptr)
        DeferredResourceRelease::Start(m_resource, GetRendererServiceReleaser());
    // Cleared so that a second Release hands nothing over twice.
    m_resource = nullptr;
}

void OverlayQuadBatch::Draw(RenderView& view, uint32_t word)
{
    if (!m_exists)
        return;
    m_batch.Upload();
    m_batch.Draw(view, Matrix44::Identity(), nullptr, false, word);
}
