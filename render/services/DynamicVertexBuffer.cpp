/*
 * Moves vertices from one static staging array to a render resource and draws them by handle. A
 * user fills the array from GetStagingArea, calls Commit, which uploads the front of it and notes
 * the count for that sub-buffer, and then calls Draw or DrawLit, which pass on the handle and the
 * noted count instead of vertices. As the buffers share the array, a user must commit before
 * another one starts filling it. In the other direction, the resource's frame notice passes
 * through OnRenderResourceFrame to the listener.
 */
#include "render/services/DynamicVertexBuffer.h"

#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "render/services/DeferredResourceRelease.h"
#include "render/services/DrawRequest.h"
#include "render/resources/RenderContainerBuffer.h"
#include "render/core/RenderView.h"
#include "render/services/RendererServiceFacade.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace
{
/// The staging area every dynamic buffer shares.
DynamicVertex s_staging[DynamicVertexBuffer::kStagingVertexCount];

// Sizes are kept as int32_t with -1 for none, so a larger value would turn negative: 0xFFFFFFFF
// would read as kNone.
constexpr bool FitsCount(uint32_t value)
{
    return value <= uint32_t(INT32_MAX);
}
} // namespace

void UploadDynamicVertices(SpoolableRenderResource* resource, uint32_t count, const DynamicVertex* source,
                           uint32_t handle)
{
    if (resource == nullptr)
        return;
    BufferWriteRecord record;
    record.m_count = count;
    record.m_source = source;
    record.m_handle = handle;
    resource->Upload(record);
}

DynamicVertexBuffer::~DynamicVertexBuffer()
{
    ReleaseResource();
    m_listener = nullptr;
    delete[] m_vertexCounts;
    m_vertexCounts = nullptr;
}

void DynamicVertexBuffer::ReleaseResource()
{
    if (m_resource != nullptr)
    {
        // The release is deferred, so the resource may outlast this buffer; unhooked first, it
        // cannot notify a buffer that is gone.
        m_resource->SetListener(nullptr);
        DeferredResourceRelease::Start(m_resource, GetRendererServiceReleaser());
    }
    m_resource = nullptr;
}

bool DynamicVertexBuffer::Create(int32_t id, uint32_t primitiveType, uint32_t subBufferCount,
                                 uint32_t verticesPerSubBuffer, uint32_t textureHandle)
{
    if (!FitsCount(subBufferCount) || !FitsCount(verticesPerSubBuffer))
        return false;
    // Allocated before anything is given up, so a failure leaves an already made buffer as it was.
    // A count of 0 still yields a non-null array, and HoldsSubBuffer then refuses every index.
    uint32_t* const counts = new (std::nothrow) uint32_t[subBufferCount];
    if (counts == nullptr)
        return false;
    std::fill_n(counts, subBufferCount, 0u);
    // A buffer made again gives up what it held before.
    ReleaseResource();
    delete[] m_vertexCounts;
    m_vertexCounts = counts;
    m_id = id;
    m_subBufferCount = int32_t(subBufferCount);
    m_verticesPerSubBuffer = int32_t(verticesPerSubBuffer);

    m_parameters.m_id = uint32_t(id);
    m_parameters.m_subBufferCount = subBufferCount;
    m_parameters.m_verticesPerSubBuffer = verticesPerSubBuffer;
    m_parameters.m_textureHandle = textureHandle;
    m_parameters.m_topology = primitiveType;
    if (RendererServiceFacade* const renderer = GetRendererServiceFacade())
        renderer->CreateRenderResource(m_resource, SpoolableRenderResource::kTypeDynamicVertices,
                                       reinterpret_cast<uintptr_t>(&m_parameters));
    return true;
}

DynamicVertex* DynamicVertexBuffer::GetStagingArea()
{
    return s_staging;
}

void DynamicVertexBuffer::Commit(uint32_t subBuffer, uint32_t vertexCount)
{
    if (!HoldsSubBuffer(subBuffer))
        return;
    // With a capacity of 506, a vertexCount of 600 becomes 506; with a capacity of 2000, a count
    // of 1500 becomes 1024, the size of the staging array.
    const uint32_t count = std::min({vertexCount, uint32_t(m_verticesPerSubBuffer), kStagingVertexCount});
    m_vertexCounts[subBuffer] = count;
    UploadDynamicVertices(m_resource, count, s_staging, GetDrawHandle(subBuffer));
}

void DynamicVertexBuffer::Draw(uint32_t subBuffer, const Matrix44& world, RenderView& view, uint32_t frame)
{
    if (!HoldsSubBuffer(subBuffer))
        return;
    DrawRequest request;
    request.m_world = world;
    // Buffer 1025, sub-buffer 2 gives 0x04010002. The vertex count travels in m_flags, so a
    // sub-buffer not yet committed asks for 0 vertices.
    request.m_handle = GetDrawHandle(subBuffer);
    request.m_flags = m_vertexCounts[subBuffer];
    request.m_frame = frame;
    view.DrawDynamicUnlit(request);
}

void DynamicVertexBuffer::DrawLit(uint32_t subBuffer, const Matrix44& world, RenderView& view, const Vector4& tint,
                                  const DrawLightInstance& light, uint32_t frame)
{
    if (!HoldsSubBuffer(subBuffer))
        return;
    DrawRequestLit request;
    request.m_world = world;
    request.m_tint = tint;
    request.m_handle = GetDrawHandle(subBuffer);
    request.m_flags = m_vertexCounts[subBuffer];
    request.m_frame = frame;
    request.m_alpha = 0.0f;
    request.m_damage[0] = request.m_damage[1] = 0.0f;
    request.m_light = light;
    view.DrawDynamic(request);
}

void DynamicVertexBuffer::SetListener(DynamicVertexBufferListener* listener)
{
    // Hooks only the resource held now: before Create the listener is merely stored, and Create
    // adds no hook of its own. A null listener leaves the hook in place, and OnResourceNotify then
    // does nothing.
    m_listener = listener;
    if (m_resource != nullptr)
        m_resource->SetListener(this);
}

void DynamicVertexBuffer::OnResourceNotify()
{
    if (m_listener != nullptr)
        m_listener->OnDynamicBufferNotify(*this);
}

void DynamicVertexBuffer::OnRenderResourceFrame(SpoolableRenderResource&)
{
    OnResourceNotify();
}

uint32_t DynamicVertexBuffer::GetVertexCount(uint32_t subBuffer) const
{
    return HoldsSubBuffer(subBuffer) ? m_vertexCounts[subBuffer] : 0u;
}

static const StaticRegistration s_registration{[] {
    RegisterObjectType(&CreateOnHeap<DynamicVertexBuffer>, EObjectType_DynamicVertexBuffer);
}};
