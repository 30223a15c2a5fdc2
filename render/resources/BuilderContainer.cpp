/*
 * Lets several particle primitives share one set of buffers, each within its own range.
 * CreateTextureSet makes the writer, AddPrimitive registers ranges, CreateBuffers sizes the
 * buffers from their total, and after that Upload fills a range and GetPrimitiveDrawRange
 * describes its draw. The handle from AddPrimitive is what the last two use to ask the writer for
 * a range's place and size.
 */
#include "render/resources/BuilderContainer.h"

#include "render/device/FrameArena.h"
#include "render/device/HandlePools.h"
#include "render/device/VertexBuffer.h"

#include "platform/graphics/GraphicsDrawTypes.h"

#include <algorithm>

namespace
{
/// Alignment of the frame memory the vertices are built in.
constexpr uint32_t kVertexAlignment = 16;
/// A builder container keeps all its vertices in one submodel.
constexpr uint32_t kSubmodels = 1;
}

void BuilderContainer::CreateTextureSet(uint32_t a)
{
    BufferContainer::CreateTextureSet(a);
    if (a != 1)
        return;
    // A writer that already exists keeps its ranges, so handles given out earlier stay valid. The
    // index and the topology flag restart only together with a new writer, as after DeleteBuilder.
    if (m_writer == nullptr)
    {
        m_writer = std::make_unique<ParticleVertexWriter>();
        m_nextIndex = 0;
        m_topologyFixed = false;
    }
    m_handleKey = kSharedHandleKey;
}

uint32_t BuilderContainer::AddPrimitive(const ParticleElementDesc& primitive)
{
    if (m_writer == nullptr || m_containerId == kNoId || m_nextIndex >= ParticleVertexWriter::kRangeCount)
        return kNoPrimitive;
    // Container 3 with index 2 gives 0x00030002. The index advances only after the writer has
    // accepted the primitive, so a refused one uses up no range index.
    const uint32_t handle = (uint32_t(m_containerId) << 16) | m_nextIndex;
    if (!m_writer->Register(primitive, handle))
        return kNoPrimitive;
    if (!m_topologyFixed)
    {
        SetTopology(m_writer->GetTopology());
        m_topologyFixed = true;
    }
    ++m_nextIndex;
    return handle;
}

bool BuilderContainer::CreateBuffers()
{
    if (m_writer == nullptr || m_writer->GetVertexTotal() == 0)
        return false;
    BufferContainerDesc desc;
    desc.m_containerId = m_containerId;
    desc.m_submodelCount = kSubmodels;
    desc.m_elementCount = m_writer->GetVertexTotal();
    desc.m_topology = GetTopology();
    desc.m_handleKey = m_handleKey;
    return Create(desc, kVertexBytes, EVertexFormatId_Particle, GetTopology() != EBufferTopology_LineList);
}

uint32_t BuilderContainer::Upload(uint32_t handle, uint32_t count, const void* records, uint32_t firstElement)
{
    if (m_writer == nullptr || records == nullptr || count == 0 || GetVertexBuffer() == kNoHandle)
        return 0;
    const uint32_t perElement = m_writer->GetVerticesPerElement();
    const uint32_t rangeVertices = m_writer->GetVertexCount(handle);
    if (perElement == 0 || rangeVertices == 0)
        return 0;
    // Only the range's own elements are written: records past it would land in the next range.
    const uint32_t rangeElements = rangeVertices / perElement;
    if (firstElement >= rangeElements)
        return 0;
    // If a range holds 100 elements, 25 records from element 90 on are cut to 10. The check above
    // keeps this subtraction from wrapping below zero.
    count = std::min(count, rangeElements - firstElement);
    void* const vertices = FrameArena::Instance().Allocate(perElement * count * kVertexBytes, kVertexAlignment);
    if (vertices == nullptr)
        return 0;
    // `records` is passed on unshifted: firstElement moves the destination in the buffer, not the
    // place where reading starts.
    const uint32_t written = m_writer->Write(count, records, vertices);
    // The ranges say where vertices go; the submodel's own count is not used to draw them.
    Reset(0);
    BufferWriteRecord record;
    record.m_count = written;
    record.m_source = vertices;
    // The primitive's index is left out of this handle; its range enters through the vertex offset
    // below. A range starting at vertex 200, with 4 vertices per element and firstElement 10, is
    // written from vertex 240.
    record.m_handle = uint32_t(m_containerId) << 16;
    return BufferContainer::Write(record, int32_t(m_writer->GetFirstVertex(handle) + perElement * firstElement));
}

uint32_t BuilderContainer::Upload(uint32_t handle, const ParticleRecordList<SpriteParticleRecord>& list,
                                  uint32_t firstElement)
{
    // The untyped overload cannot tell which record type it was given, so the kind is compared
    // here, before the type is lost. Otherwise records of one layout could be read as the other.
    if (m_writer == nullptr || m_writer->GetKind() != EParticleKind_Sprite)
        return 0;
    return Upload(handle, list.m_count, list.m_records, firstElement);
}

uint32_t BuilderContainer::Upload(uint32_t handle, const ParticleRecordList<LineParticleRecord>& list,
                                  uint32_t firstElement)
{
    if (m_writer == nullptr || m_writer->GetKind() != EParticleKind_Line)
        return 0;
    return Upload(handle, list.m_count, list.m_records, firstElement);
}

bool BuilderContainer::GetPrimitiveDrawRange(uint32_t handle, uint32_t elementCount, GeometryRecord& out) const
{
    if (m_writer == nullptr || GetVertexBuffer() == kNoHandle)
        return false;
    const uint32_t perElement = m_writer->GetVerticesPerElement();
    const uint32_t rangeVertices = m_writer->GetVertexCount(handle);
    if (perElement == 0 || rangeVertices == 0 || elementCount == 0)
        return false;
    const uint32_t first = m_writer->GetFirstVertex(handle);
    // A range added after the buffers were made has no vertices in them to draw.
    if (first + rangeVertices > GetElementCount())
        return false;
    // Rounding down to whole elements and clamping keeps the draw from running into the next
    // primitive's range.
    const uint32_t elements = std::min(elementCount, rangeVertices / perElement);
    const uint32_t vertices = elements * perElement;
    out = GeometryRecord{};
    out.m_primitiveType = PrimitiveType(GetTopology());
    out.m_primitiveCount = PrimitiveCount(GetTopology(), vertices);
    out.m_vertexBuffer = GetVertexBuffer();
    out.m_indexBuffer = kNoHandle;
    out.m_vertexCount = vertices;
    if (GetIndexBuffer() != kNoHandle)
    {
        out.m_drawKind = EGeometryDrawKind_IndexedFromBuffers;
        out.m_indexBuffer = GetIndexBuffer();
        out.m_baseVertex = 0;
        // Base vertex 0 means the indices count from the start of the whole buffer, so the range's
        // first vertex is given as the lowest index. The unindexed draw below has no indices to
        // carry that position and puts it in the base vertex.
        out.m_minIndex = first;
        out.m_startIndex = m_writer->GetFirstIndex(handle);
    }
    else
    {
        out.m_drawKind = EGeometryDrawKind_FromBuffer;
        out.m_baseVertex = int32_t(first);
    }
    // When this answers false `out` has already been overwritten, while the earlier failures leave
    // it untouched.
    return out.m_primitiveCount != 0;
}
