/*
 * Holds vertex data for the device and, where needed, a second copy in system memory. A managed
 * buffer is converted from its model data block straight into device memory, so that block must
 * still be readable when CreateDeviceBuffer runs. The other usages copy the caller's data into a
 * shadow in the constructor. A dynamic buffer is filled from that shadow, and later writes go to
 * both, so a lost device buffer can be rebuilt from the shadow alone. Until CreateDeviceBuffer
 * succeeds, writes reach the shadow at most.
 */
#include "render/device/VertexBuffer.h"

#include "render/device/VertexDeclarations.h"

#include "platform/graphics/DeviceVertexBuffer.h"
#include "platform/graphics/GraphicsFormats.h"
#include "platform/graphics/GraphicsResourceFactory.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t kSkinnedVertexBytes = 64;
constexpr uint32_t kSkinnedPackedWord = 15;         ///< dword of a skinned vertex holding the packed weights
constexpr uint32_t kMorphScaleOffset = 56;          ///< byte of the morph vertex's float scaled to 0-1
constexpr float kMorphScale = 0.003921569f;         ///< 1/255

/// The packed weights of a skinned vertex (10 bits a in 22-31, 11 bits b in 11-21, 11 bits c in
/// 0-10) turned into the colour word the vertex shader reads them from.
uint32_t PackedWeightsToColour(uint32_t packed)
{
    // The factors are 1/512 for a and 1/1023 for b and c, so each result fits its byte for a up to
    // 512 and b and c up to 1023. Fractions are cut off: 0x40100100 unpacks to a = 256, b = 512
    // and c = 256, which become 127, 127 and 63.
    const uint32_t a = packed >> 22;
    const uint32_t b = (packed >> 11) & 0x7FFu;
    const uint32_t c = packed & 0x7FFu;
    const uint32_t red = uint32_t(float(a) * 0.001953125f * 255.0f);
    const uint32_t green = uint32_t(float(b) * 0.0009775171f * 255.0f);
    const uint32_t blue = uint32_t(float(c) * 0.0009775171f * 255.0f);
    // The ones above red are shifted up twice, so the top byte ends as 0xFF and the example above
    // gives 0xFF7F7F3F.
    return ((((red | 0xFFFFFF00u) << 8) | green) << 8) | blue;
}
}

uint32_t GpuVertexBuffer::GetModelStride(uint32_t formatId, uint32_t sourceStride)
{
    // A format without a declaration of ours keeps the stride the block names.
    const uint32_t stride = GetVertexFormatStride(formatId);
    return stride != 0 ? stride : sourceStride;
}

GpuVertexBuffer::GpuVertexBuffer(const VertexBufferDesc& desc)
    : m_formatId(desc.m_formatId), m_size(desc.m_size), m_stream(desc.m_stream), m_stride(desc.m_sourceStride),
      m_declarationSlot(desc.m_formatId), m_secondWord(desc.m_secondWord), m_desc(desc)
{
    // Only whole vertices count: 630 bytes at a stride of 60 give 10 vertices and a size of 600. A
    // zero source stride gives a size of 0. The early return leaves the data pointer in m_desc,
    // since FillFromModelData reads through it later; the block still belongs to the caller.
    if (desc.m_usage == EVertexBufferUsage_Managed)
    {
        // Model vertices are converted into the format's own layout.
        const uint32_t count = desc.m_sourceStride != 0 ? desc.m_size / desc.m_sourceStride : 0;
        m_stride = GetModelStride(desc.m_formatId, desc.m_sourceStride);
        m_size = count * m_stride;
        return;
    }
    m_hasShadow = true;
    // Zeroing comes first so that short initial data leaves a defined tail: 40 bytes into a buffer
    // of 100 leave bytes 40 to 99 at zero. Longer data is cut at the buffer's size.
    m_shadow.assign(desc.m_size, 0);
    if (desc.m_initialData != nullptr)
        std::memcpy(m_shadow.data(), desc.m_initialData, std::min(desc.m_initialLength, desc.m_size));
    // Nothing else refers to the caller's data after this.
    m_desc.m_initialData = nullptr;
    m_desc.m_initialLength = 0;
}

GpuVertexBuffer::~GpuVertexBuffer()
{
    ReleaseDeviceBuffer();
}

bool GpuVertexBuffer::CreateDeviceBuffer(GraphicsResourceFactory& factory)
{
    ReleaseDeviceBuffer();
    switch (m_desc.m_usage)
    {
    case EVertexBufferUsage_Managed:
        if (factory.CreateVertexBuffer(m_size, EUsage_None, EPool_Managed, m_buffer) < 0)
            return false;
        // A buffer that could not be filled is given back, so a managed buffer is never kept with
        // undefined contents.
        if (!FillFromModelData())
        {
            ReleaseDeviceBuffer();
            return false;
        }
        return true;
    case EVertexBufferUsage_Dynamic:
        // The buffer is write-only, so its contents cannot be fetched back from it; the shadow is
        // the copy to read and rebuild from.
        if (factory.CreateVertexBuffer(m_size, EUsage_Dynamic | EUsage_WriteOnly, EPool_Default, m_buffer) < 0)
            return false;
        // The shadow already holds the initial data (on a zero-filled background when asked for),
        // so one whole-buffer copy gives the device the same bytes.
        UploadShadow();
        return true;
    case EVertexBufferUsage_ShadowOnly:
        return true;
    }
    return false;
}

bool GpuVertexBuffer::FillFromModelData()
{
    const uint32_t count = m_stride != 0 ? m_size / m_stride : 0;
    const uint32_t sourceVertexBytes = m_formatId == EVertexFormatId_Skinned ? kSkinnedVertexBytes : m_stride;
    // The product is taken in 64 bits so a large count cannot wrap, and the offset is tested
    // before it is subtracted. With 1000 bytes and an offset of 400, 600 remain: 10 vertices of 60
    // fit, 11 are refused.
    const uint64_t sourceBytes = uint64_t(count) * sourceVertexBytes;
    // Model data comes from outside: the vertices must lie inside the block they were named in.
    if (m_desc.m_initialData == nullptr || m_desc.m_dataOffset > m_desc.m_initialLength ||
        sourceBytes > m_desc.m_initialLength - m_desc.m_dataOffset)
        return false;
    const uint8_t* const source = static_cast<const uint8_t*>(m_desc.m_initialData) + m_desc.m_dataOffset;

    void* locked = nullptr;
    if (m_buffer->Lock(0, m_size, locked, ELockFlags_None) < 0 || locked == nullptr)
        return false;
    uint8_t* const target = static_cast<uint8_t*>(locked);
    if (m_formatId == EVertexFormatId_Skinned)
    {
        for (uint32_t vertex = 0; vertex < count; ++vertex)
        {
            const uint8_t* const from = source + uint64_t(vertex) * kSkinnedVertexBytes;
            uint8_t* const to = target + uint64_t(vertex) * kSkinnedVertexBytes;
            // The first 15 words, 60 bytes, go over unchanged; only the last word is rewritten. It
            // passes through a local because the source offset need not be aligned.
            std::memcpy(to, from, kSkinnedPackedWord * sizeof(uint32_t));
            uint32_t packed = 0;
            std::memcpy(&packed, from + kSkinnedPackedWord * sizeof(uint32_t), sizeof(packed));
            const uint32_t colour = PackedWeightsToColour(packed);
            std::memcpy(to + kSkinnedPackedWord * sizeof(uint32_t), &colour, sizeof(colour));
        }
    }
    else
    {
        std::memcpy(target, source, size_t(sourceBytes));
        if (m_formatId == EVertexFormatId_Morphing)
        {
            // The bulk copy has already placed the raw floats, so each is read back from the
            // locked memory and scaled in place: 51 becomes 0.2. The managed buffer is made
            // without the write-only flag, which such reading needs.
            for (uint32_t vertex = 0; vertex < count; ++vertex)
            {
                uint8_t* const at = target + uint64_t(vertex) * m_stride + kMorphScaleOffset;
                float value = 0.0f;
                std::memcpy(&value, at, sizeof(value));
                value *= kMorphScale;
                std::memcpy(at, &value, sizeof(value));
            }
        }
    }
    m_buffer->Unlock();
    return true;
}

void GpuVertexBuffer::ReleaseDeviceBuffer()
{
    if (m_buffer != nullptr)
    {
        m_buffer->Release();
        m_buffer = nullptr;
    }
}

bool GpuVertexBuffer::CopyIntoDevice(const void* data, uint32_t offset, uint32_t length, uint32_t flags)
{
    // Shadow-only buffers, and dynamic ones between a loss and a reset, stop here.
    if (m_buffer == nullptr || length == 0)
        return false;
    void* locked = nullptr;
    if (m_buffer->Lock(offset, length, locked, flags) < 0 || locked == nullptr)
        return false;
    // The lock already starts at the offset, so none is added. Null data asks for zeros.
    if (data != nullptr)
        std::memcpy(locked, data, length);
    else
        std::memset(locked, 0, length);
    m_buffer->Unlock();
    return true;
}

void GpuVertexBuffer::Write(const void* data, uint32_t offset, uint32_t length)
{
    // The sum is taken in 64 bits: 0xFFFFFFF0 plus 0x20 would wrap to 0x10 in 32 bits and pass the
    // test.
    if (data == nullptr || uint64_t(offset) + length > m_size)
        return;
    if (m_hasShadow)
        std::memcpy(m_shadow.data() + offset, data, length);
    // Discard lets the device drop the old contents, so it is used only when every byte is
    // replaced; a partial write with it would lose the rest.
    const bool wholeDynamic = m_desc.m_usage == EVertexBufferUsage_Dynamic && offset == 0 && length == m_size;
    CopyIntoDevice(data, offset, length, wholeDynamic ? ELockFlags_Discard : ELockFlags_None);
}

void GpuVertexBuffer::ZeroFill()
{
    if (m_hasShadow)
        std::fill(m_shadow.begin(), m_shadow.end(), uint8_t(0));
    const bool dynamic = m_desc.m_usage == EVertexBufferUsage_Dynamic;
    CopyIntoDevice(nullptr, 0, m_size, dynamic ? ELockFlags_Discard : ELockFlags_None);
}

void GpuVertexBuffer::UploadShadow()
{
    if (!m_hasShadow || m_desc.m_usage == EVertexBufferUsage_ShadowOnly)
        return;
    // Discard fits here because the whole buffer is replaced and only dynamic buffers get this
    // far.
    CopyIntoDevice(m_shadow.data(), 0, uint32_t(m_shadow.size()), ELockFlags_Discard);
}

void GpuVertexBuffer::OnDeviceLost()
{
    if (m_desc.m_usage == EVertexBufferUsage_Dynamic)
        ReleaseDeviceBuffer();
}

// The rebuild reads the shadow, so writes made while the device buffer was gone appear in the new
// one.
void GpuVertexBuffer::OnDeviceReset(GraphicsResourceFactory& factory)
{
    // A dynamic buffer that cannot be made again refuses every lock until the next reset.
    if (m_desc.m_usage == EVertexBufferUsage_Dynamic)
        static_cast<void>(CreateDeviceBuffer(factory));
}
