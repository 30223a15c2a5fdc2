/*
 * Keeps vertices written at run time in one buffer split into equal ranges, and describes the draw
 * for what each range holds. Create fixes the sizes and makes the buffers, Write fills a range and
 * moves its counters, and GetDrawRange turns those counters into a geometry record. Load and
 * Unload register and unregister the container with the renderer state. Unload drops the buffers
 * but keeps the sizes, so a later Load can make them again. A requested id that cannot be taken at
 * once waits in m_pendingId.
 */
#include "render/resources/RenderContainerBuffer.h"

#include "render/device/HandlePools.h"
#include "render/core/RendererState.h"
#include "render/device/VertexBuffer.h"

#include "platform/graphics/GraphicsDrawTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kMaxHandleId = 0xFFFF;       ///< container ids are a handle's high word
constexpr uint32_t kVerticesPerQuad = 4;
constexpr uint32_t kIndicesPerQuad = 6;
constexpr uint32_t kMaxIndexedVertices = 65536;   ///< 16-bit indices
// The parts fill the 60 bytes without a gap: 32 copied, 12 of tangent at 32, 12 of binormal at 44
// and 4 of colour at 56.
constexpr uint32_t kStaticVertexBytes = 60;
constexpr uint32_t kCopiedBytes = 32;             ///< position, normal and texture coordinate
constexpr uint32_t kTangentAt = 32;
constexpr uint32_t kBinormalAt = 44;
constexpr uint32_t kColourAt = 56;
constexpr uint32_t kSourceColourAt = 32;
constexpr float kColourScale = 255.0f;

/// One colour channel from 0-1 to a byte; values outside are clamped.
uint32_t ChannelByte(float value)
{
    const float scaled = std::round(value * kColourScale);
    // Written as a negated comparison so that NaN also gives 0 and never reaches the integer cast.
    // An input of 0.5 scales to 127.5 and rounds to 128.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= kColourScale ? 255u : uint32_t(scaled);
}

/// A 48-byte dynamic vertex as a 60-byte static one.
void ConvertDynamicVertex(const uint8_t* from, uint8_t* to)
{
    static constexpr float kUnitX[3] = {1.0f, 0.0f, 0.0f};
    std::memcpy(to, from, kCopiedBytes);
    // The dynamic vertex carries no tangent or binormal, so both get the unit X axis.
    std::memcpy(to + kTangentAt, kUnitX, sizeof(kUnitX));
    std::memcpy(to + kBinormalAt, kUnitX, sizeof(kUnitX));
    float colour[4];
    std::memcpy(colour, from + kSourceColourAt, sizeof(colour));
    // The colour word is ARGB (stored B, G, R, A), as the vertex colour type reads it.
    const uint32_t packed = ChannelByte(colour[3]) << 24 | ChannelByte(colour[0]) << 16 |
                            ChannelByte(colour[1]) << 8 | ChannelByte(colour[2]);
    std::memcpy(to + kColourAt, &packed, sizeof(packed));
}
}

BufferContainer::~BufferContainer()
{
    // Unload finishes in one call, so the body never runs. The renderer state must still be alive,
    // because a container with an id is unregistered here.
    while (!Unload(false))
    {
    }
}

uint32_t BufferContainer::PrimitiveType(uint32_t topology)
{
    switch (topology)
    {
    case EBufferTopology_TriangleStrip: return EPrimitiveType_TriangleStrip;
    case EBufferTopology_LineStrip: return EPrimitiveType_LineStrip;
    case EBufferTopology_LineList: return EPrimitiveType_LineList;
    // Quad lists land here on purpose, since their index pattern spells out triangles. Unknown
    // codes land here too, but PrimitiveCount gives them 0, so FillRange answers false for them.
    default: return EPrimitiveType_TriangleList;
    }
}

uint32_t BufferContainer::PrimitiveCount(uint32_t topology, uint32_t elements)
{
    switch (topology)
    {
    // The guard stops the unsigned subtraction from wrapping for fewer than two elements. A strip
    // of 5 vertices gives 3 triangles.
    case EBufferTopology_TriangleStrip: return elements >= 2 ? elements - 2 : 0;
    case EBufferTopology_LineStrip: return elements >= 1 ? elements - 1 : 0;
    case EBufferTopology_TriangleList: return elements / 3;
    // Two triangles for every four vertices: 8 vertices make 4 triangles.
    case EBufferTopology_QuadList: return elements / 2;
    case EBufferTopology_LineList: return elements / 2;
    default: return 0;
    }
}

std::vector<uint16_t> BufferContainer::QuadIndices(uint32_t quads)
{
    std::vector<uint16_t> indices;
    indices.reserve(size_t(quads) * kIndicesPerQuad);
    for (uint32_t q = 0; q < quads; ++q)
    {
        const uint32_t v = q * kVerticesPerQuad;
        // Quad 1 gives 4, 5, 6, 7, 6, 5: two triangles sharing the edge between its second and
        // third vertices. The 16-bit cast loses nothing for up to 65536 vertices, where the last
        // index is 65535.
        for (uint32_t offset : {0u, 1u, 2u, 3u, 2u, 1u})
            indices.push_back(uint16_t(v + offset));
    }
    return indices;
}

void BufferContainer::CreateTextureSet(uint32_t a)
{
    if (a == 1 && m_textures == nullptr)
        m_textures = std::make_unique<ModelTextures>(nullptr);
}

void BufferContainer::DeleteTextureSet(uint32_t a)
{
    if (a == 1)
        m_textures.reset();
    else if (a == 0)
        ReleaseBuffers();
}

bool BufferContainer::Create(const BufferContainerDesc& desc, uint32_t stride, uint32_t vertexFormat, bool withIndices)
{
    // All checks come before anything is changed, so a refused call leaves the container as it
    // was. The product is taken in 64 bits because it could wrap in 32: 100000000 vertices of 60
    // bytes need 6000000000.
    if (desc.m_submodelCount == 0 || stride == 0 || uint64_t(desc.m_elementCount) * stride > UINT32_MAX ||
        desc.m_containerId < kNoId || desc.m_containerId > int32_t(kMaxHandleId))
        return false;
    const bool indexed = desc.m_topology == EBufferTopology_QuadList && withIndices;
    if (indexed && desc.m_elementCount > kMaxIndexedVertices)
        return false;
    ReleaseBuffers();
    TakeId(desc.m_containerId);
    m_topology = desc.m_topology;
    m_elementCount = desc.m_elementCount;
    m_stride = stride;
    m_vertexFormat = vertexFormat;
    m_withIndices = indexed;
    m_handleKey = desc.m_handleKey;
    m_submodels.assign(desc.m_submodelCount, Submodel{});
    // The division rounds down: 1000 vertices in 3 submodels give bases 0, 333 and 666, and the
    // last vertex belongs to none.
    const uint32_t share = desc.m_elementCount / desc.m_submodelCount;
    for (uint32_t s = 0; s < desc.m_submodelCount; ++s)
        m_submodels[s].m_base = s * share;
    // Set before the buffers are made, so that after a failure here Load still tries to make them.
    m_sized = true;
    return MakeBuffers();
}

bool BufferContainer::MakeBuffers()
{
    GpuHandlePools& pools = GpuHandlePools::Instance();
    // Only missing buffers are made. If the index buffer fails, the vertex buffer is kept and the
    // next call tries just the index buffer.
    if (m_vertexBuffer == kNoHandle)
    {
        VertexBufferDesc desc;
        desc.m_size = m_elementCount * m_stride;
        desc.m_formatId = m_vertexFormat;
        desc.m_sourceStride = m_stride;
        desc.m_usage = EVertexBufferUsage_Dynamic;
        desc.m_zeroFill = true;
        m_vertexBuffer = pools.CreateVertexBufferHandle(desc);
        if (m_vertexBuffer == kNoHandle)
            return false;
    }
    if (m_withIndices && m_indexBuffer == kNoHandle)
    {
        const std::vector<uint16_t> indices = QuadIndices(m_elementCount / kVerticesPerQuad);
        IndexBufferDesc desc;
        // For whole quads the size agrees with the pattern: 8 vertices give 12 indices, or 24
        // bytes.
        desc.m_size = m_elementCount / 2 * 3 * uint32_t(sizeof(uint16_t));
        desc.m_initialData = indices.data();
        desc.m_initialLength = uint32_t(indices.size() * sizeof(uint16_t));
        m_indexBuffer = pools.CreateIndexBufferHandle(desc);
        if (m_indexBuffer == kNoHandle)
            return false;
        m_indexCount = m_elementCount / 2 * 3;
    }
    return true;
}

void BufferContainer::ReleaseBuffers()
{
    GpuHandlePools& pools = GpuHandlePools::Instance();
    pools.DestroyVertexBuffer(m_vertexBuffer);
    pools.DestroyIndexBuffer(m_indexBuffer);
    m_vertexBuffer = kNoHandle;
    m_indexBuffer = kNoHandle;
    m_indexCount = 0;
}

bool BufferContainer::Load(const void*, uint32_t, bool, uint32_t kind, int32_t, int32_t)
{
    m_kind = kind;
    // A waiting id replaces the current one before registration, so the container is registered
    // under the new id.
    if (m_hasPending && m_pendingId != kNoId)
        TakeId(m_pendingId);
    m_hasPending = false;
    m_pendingId = kNoId;
    if (m_sized)
        MakeBuffers();
    SetReady(true);
    if (m_containerId != kNoId)
        m_state.RegisterContainer(*this);
    return true;
}

bool BufferContainer::Unload(bool)
{
    ReleaseBuffers();
    if (m_containerId != kNoId)
        m_state.UnregisterContainer(*this);
    SetReady(false);
    // The contents went with the buffer, so the counters go back to 0. The bases and the container
    // id stay for the next Load.
    for (Submodel& submodel : m_submodels)
        submodel.m_writePosition = submodel.m_elementCount = 0;
    m_kind = kKindNothing;
    return true;
}

bool BufferContainer::RequestId(int32_t id, int32_t)
{
    if (id < kNoId || id > int32_t(kMaxHandleId))
        id = kNoId;
    if (id >= 0 && id < kMappedContainerIds)
        id = MapContainerId(id);
    m_pendingId = id;
    m_hasPending = true;
    // Without sizes the id just waits, until Load or ClearPendingId takes it.
    if (!m_sized)
        return false;
    // A container that already has an id keeps it for now and answers true. Asked for 80 while
    // holding 70, it stays 70 but is no longer ready; ClearPendingId then unregisters 70 and takes
    // 80.
    if (m_containerId != kNoId)
    {
        m_state.ClearContainerReady(*this);
        return true;
    }
    if (id == kNoId)
        return false;
    TakeId(id);
    m_state.RegisterContainerNotReady(*this);
    m_hasPending = false;
    m_pendingId = kNoId;
    return false;
}

void BufferContainer::ClearPendingId()
{
    if (m_containerId != kNoId)
        m_state.UnregisterContainer(*this);
    // Takes the waiting id rather than dropping it, and does not register it; Load does that. With
    // nothing waiting the container ends up without an id.
    TakeId(m_pendingId);
    m_hasPending = false;
    m_pendingId = kNoId;
}

uint32_t BufferContainer::Write(const BufferWriteRecord& record, int32_t position)
{
    const uint32_t index = RenderHandle::Low(record.m_handle);
    GpuVertexBuffer* const buffer = GpuHandlePools::Instance().GetVertexBuffer(m_vertexBuffer);
    if (index >= m_submodels.size() || buffer == nullptr || record.m_source == nullptr)
        return 0;
    Submodel& submodel = m_submodels[index];
    const uint32_t share = m_elementCount / uint32_t(m_submodels.size());
    // Any other negative position becomes a huge unsigned number, which the range check below
    // refuses.
    const uint32_t at = position == kAtWritePosition ? submodel.m_writePosition : uint32_t(position);
    if (at > share)
        return 0;
    // The check above keeps this subtraction from wrapping. With a share of 100 and a position of
    // 90, a record of 20 vertices has 10 written.
    const uint32_t count = std::min(record.m_count, share - at);
    const uint32_t offset = (submodel.m_base + at) * m_stride;
    // Here the source advances 48 bytes a vertex and the buffer 60. In the other branch the source
    // must already be laid out with the container's stride.
    if (m_vertexFormat == EVertexFormatId_Static && m_stride == kStaticVertexBytes)
    {
        std::vector<uint8_t> converted(size_t(count) * kStaticVertexBytes);
        const uint8_t* const source = static_cast<const uint8_t*>(record.m_source);
        for (uint32_t i = 0; i < count; ++i)
            ConvertDynamicVertex(source + size_t(i) * kDynamicVertexBytes, converted.data() + size_t(i) * kStaticVertexBytes);
        buffer->Write(converted.data(), offset, uint32_t(converted.size()));
    }
    else
    {
        buffer->Write(record.m_source, offset, count * m_stride);
    }
    // A write at an explicit position moves the write position too, so the next append goes on
    // from its end.
    submodel.m_writePosition = at + count;
    submodel.m_elementCount += count;
    return count;
}

void BufferContainer::Reset(uint32_t handle)
{
    const uint32_t index = RenderHandle::Low(handle);
    // Only the counters change; the old vertices stay in the buffer until the next writes cover
    // them.
    if (index < m_submodels.size())
        m_submodels[index].m_writePosition = m_submodels[index].m_elementCount = 0;
}

bool BufferContainer::FillRange(const Submodel& submodel, uint32_t start, GeometryRecord& out) const
{
    // Besides refusing an empty draw, this keeps the subtraction below from wrapping. The output
    // is left untouched in this case.
    if (start >= submodel.m_elementCount)
        return false;
    const uint32_t elements = submodel.m_elementCount - start;
    const uint32_t first = submodel.m_base + start;
    out = GeometryRecord{};
    out.m_primitiveType = PrimitiveType(m_topology);
    out.m_primitiveCount = PrimitiveCount(m_topology, elements);
    out.m_vertexBuffer = m_vertexBuffer;
    out.m_indexBuffer = kNoHandle;
    if (m_withIndices)
    {
        // Quads draw through the shared pattern, each quad's six indices from its first vertex.
        out.m_drawKind = EGeometryDrawKind_IndexedFromBuffers;
        out.m_indexBuffer = m_indexBuffer;
        // The indices already count from the start of the whole buffer, so no base is added. A
        // first vertex of 8 starts at index 12; it has to be a multiple of four to begin on its
        // own quad.
        out.m_baseVertex = 0;
        out.m_minIndex = first;
        out.m_vertexCount = elements;
        out.m_startIndex = first / kVerticesPerQuad * kIndicesPerQuad;
    }
    else
    {
        out.m_drawKind = EGeometryDrawKind_FromBuffer;
        out.m_baseVertex = int32_t(first);
        out.m_vertexCount = elements;
    }
    // Too few elements for one primitive also answer false, such as 2 vertices of a triangle list,
    // though the record has been filled by then.
    return out.m_primitiveCount != 0;
}

bool BufferContainer::GetDrawRange(uint32_t submodel, GeometryRecord& out) const
{
    return submodel < m_submodels.size() && FillRange(m_submodels[submodel], 0, out);
}

bool BufferContainer::GetDrawRangeFrom(uint32_t start, GeometryRecord& out) const
{
    return !m_submodels.empty() && FillRange(m_submodels[0], start, out);
}

RenderSubmodel* BufferContainer::GetSubmodel(uint32_t index)
{
    // The pointer leads into m_submodels, which Create refills, so it must be fetched again after
    // a new Create.
    return index < m_submodels.size() ? &m_submodels[index].m_record : nullptr;
}

RenderMaterialList* BufferContainer::GetMaterialList(uint32_t index)
{
    // Null without a texture set, and also while the set is not attached.
    return m_textures != nullptr ? m_textures->GetList(index) : nullptr;
}

uint32_t BufferContainer::GetWritePosition(uint32_t submodel) const
{
    return submodel < m_submodels.size() ? m_submodels[submodel].m_writePosition : 0;
}
