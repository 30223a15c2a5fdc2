/*
 * Keeps a CPU-side ring of four-vertex quads and passes it as one block to the dynamic vertex
 * upload and to the view's dynamic draws. AddQuad changes only the CPU memory, so an upload has to
 * follow before the resource holds the new quads. Uploads and draws both take their vertex count
 * from m_used, and neither clears the ring, so quads stay until they are overwritten, emptied or
 * released.
 */
#include "render/services/QuadBatch.h"

#include "render/services/DrawRequest.h"
#include "render/services/DynamicVertexBuffer.h"
#include "render/core/RenderView.h"

#include <cstddef>
#include <new>

namespace
{
const Vector4 kOpaqueWhite{1.0f, 1.0f, 1.0f, 1.0f};
}

QuadBatch::~QuadBatch()
{
    Release();
}

bool QuadBatch::Initialise(uint32_t capacity, uint32_t drawHandle, uint32_t textureHandle,
                           SpoolableRenderResource* resource, DynamicVertex* vertices)
{
    Release();
    m_drawHandle = drawHandle;
    m_textureHandle = textureHandle;
    m_resource = resource;
    m_used = 0;
    m_next = 0;
    // Ownership is settled before the allocation below overwrites the argument, because only a
    // null argument makes the batch the owner.
    m_ownsVertices = vertices == nullptr;
    if (m_ownsVertices)
        vertices = new (std::nothrow) DynamicVertex[size_t(capacity) * kVerticesPerQuad];
    // Release has already set the capacity to zero, so after a failed allocation AddQuad ignores
    // its quads and Draw returns at once.
    if (vertices == nullptr)
    {
        m_ownsVertices = false;
        return false;
    }
    m_vertices = vertices;
    m_capacity = capacity;
    for (size_t v = 0; v < size_t(capacity) * kVerticesPerQuad; ++v)
        m_vertices[v].m_colour = kOpaqueWhite;
    return true;
}

void QuadBatch::Release()
{
    if (m_ownsVertices)
        delete[] m_vertices;
    m_vertices = nullptr;
    m_ownsVertices = false;
    m_capacity = 0;
    m_used = 0;
    m_next = 0;
}

void QuadBatch::AddQuad(const DynamicVertex& a, const DynamicVertex& b, const DynamicVertex& c, const DynamicVertex& d)
{
    // Without memory there is no slot to write, and m_next would step past a capacity of zero and
    // never wrap.
    if (m_capacity == 0)
        return;
    DynamicVertex* const quad = m_vertices + size_t(m_next) * kVerticesPerQuad;
    quad[0] = a;
    quad[1] = b;
    quad[2] = c;
    quad[3] = d;
    // With a capacity of 3, the third quad takes m_next from 2 to 3 and back to 0. The fourth then
    // overwrites the first while m_used stays at 3.
    if (++m_next == m_capacity)
        m_next = 0;
    if (m_used < m_capacity)
        ++m_used;
}

void QuadBatch::AddQuadAndUpload(const DynamicVertex& a, const DynamicVertex& b, const DynamicVertex& c,
                                 const DynamicVertex& d)
{
    AddQuad(a, b, c, d);
    Upload();
}

void QuadBatch::Upload()
{
    UploadTo(m_resource);
}

void QuadBatch::UploadTo(SpoolableRenderResource* resource)
{
    // The ring fills from slot 0, so the first m_used slots are exactly those written: 5 quads
    // send 20 vertices from the start of the memory.
    UploadDynamicVertices(resource, m_used * kVerticesPerQuad, m_vertices, m_drawHandle);
}

void QuadBatch::Draw(RenderView& view, const Matrix44& world, const DrawLightInstance* light, bool useLight,
                     uint32_t frame)
{
    if (m_used == 0)
        return;
    if (light != nullptr && useLight)
    {
        DrawRequestLit request;
        request.m_world = world;
        request.m_handle = m_drawHandle;
        // The flags word carries the vertex count here, 24 for 6 quads.
        request.m_flags = m_used * kVerticesPerQuad;
        request.m_frame = frame;
        request.m_alpha = 0.0f;
        request.m_damage[0] = request.m_damage[1] = 0.0f;
        request.m_light = *light;
        view.DrawDynamic(request);
        return;
    }
    DrawRequest request;
    request.m_world = world;
    request.m_handle = m_drawHandle;
    request.m_flags = m_used * kVerticesPerQuad;
    request.m_frame = frame;
    view.DrawDynamicUnlit(request);
}
