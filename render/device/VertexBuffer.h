#pragma once

#include <cstdint>
#include <vector>

class DeviceVertexBuffer;
class GraphicsResourceFactory;

/// How a vertex buffer lives.
enum EVertexBufferUsage : uint32_t
{
    EVertexBufferUsage_Managed = 0,     ///< converted once from model data into a managed buffer
    EVertexBufferUsage_Dynamic = 1,     ///< a dynamic device buffer with a system-memory shadow copy
    EVertexBufferUsage_ShadowOnly = 2,  ///< only the shadow copy; never on the device
};

/// Vertex format ids whose stored vertices are converted on the way into the buffer.
enum EVertexFormatId : uint32_t
{
    EVertexFormatId_Static = 4,     ///< 60-byte vertices, copied as they are
    EVertexFormatId_Screen = 5,     ///< 24-byte screen and sprite vertices
    EVertexFormatId_Skinned = 6,    ///< 64-byte vertices; the packed blend weights become a colour word
    EVertexFormatId_Morphing = 7,   ///< 60-byte vertices; the float at byte 56 is scaled by 1/255
    EVertexFormatId_Particle = 8,   ///< 80-byte vertices, copied as they are
};

/// What a vertex buffer is made from. For managed buffers the data is the model data block, the
/// vertices start at m_dataOffset within it and the initial length bounds it; for the others the
/// data is the initial contents.
struct VertexBufferDesc
{
    uint32_t m_size = 0;              ///< bytes of the buffer (of the stored vertices, for managed buffers)
    uint32_t m_initialLength = 0;     ///< bytes at m_initialData
    const void* m_initialData = nullptr;
    uint32_t m_stream = 0;            ///< stream the buffer is bound to
    uint32_t m_formatId = 0;          ///< vertex format id, which is also its declaration slot
    uint32_t m_word5 = 0;             ///< kept for the owner
    uint32_t m_secondWord = 0;        ///< copied into the buffer object for its owner
    uint32_t m_sourceStride = 0;      ///< bytes from one stored vertex to the next
    bool m_zeroFill = false;          ///< clear a dynamic buffer before the initial data goes in
    uint32_t m_dataOffset = 0;        ///< bytes from m_initialData to the stored vertices (managed buffers)
    EVertexBufferUsage m_usage = EVertexBufferUsage_Managed;
};

/// The renderer's vertex buffer: the device buffer (if any) and, for dynamic and shadow-only
/// buffers, a copy in system memory from which the device buffer is rebuilt after a reset.
class GpuVertexBuffer
{
public:
    /// Bytes of a converted model vertex: the stride of the format's declaration (24 screen,
    /// 60 static and morphing, 64 skinned, 80 particle), else the block's own stride.
    static uint32_t GetModelStride(uint32_t formatId, uint32_t sourceStride);

    explicit GpuVertexBuffer(const VertexBufferDesc& desc);
    ~GpuVertexBuffer();
    GpuVertexBuffer(const GpuVertexBuffer&) = delete;
    GpuVertexBuffer& operator=(const GpuVertexBuffer&) = delete;

    /// Makes the device buffer (not for shadow-only buffers) and fills it: managed buffers by
    /// converting the model vertices, dynamic ones from the shadow copy. False when the device
    /// buffer could not be made or the model data does not hold the vertices; the object then has
    /// no device buffer but keeps its shadow copy.
    [[nodiscard]] bool CreateDeviceBuffer(GraphicsResourceFactory& factory);
    /// Gives up the device buffer.
    void ReleaseDeviceBuffer();

    /// Copies `length` bytes to `offset`; nothing when they do not fit in the buffer. The shadow
    /// copy takes them too, so they survive a device reset.
    void Write(const void* data, uint32_t offset, uint32_t length);
    /// Clears the whole buffer and its shadow copy.
    void ZeroFill();
    /// Copies the whole shadow copy into the device buffer.
    void UploadShadow();

    /// Dynamic buffers let their device buffer go; the shadow copy stays.
    void OnDeviceLost();
    /// Dynamic buffers get a new device buffer filled from the shadow copy, so their contents
    /// survive. Managed buffers keep theirs: it survives a reset with everything written to it,
    /// and the model data it was converted from may be gone by then.
    void OnDeviceReset(GraphicsResourceFactory& factory);

    DeviceVertexBuffer* GetDeviceBuffer() const { return m_buffer; }
    uint32_t GetSize() const { return m_size; }
    uint32_t GetStream() const { return m_stream; }
    uint32_t GetStride() const { return m_stride; }
    uint32_t GetFormatId() const { return m_formatId; }
    uint32_t GetDeclarationSlot() const { return m_declarationSlot; }
    uint32_t GetSecondWord() const { return m_secondWord; }
    EVertexBufferUsage GetUsage() const { return m_desc.m_usage; }
    bool HasShadow() const { return m_hasShadow; }
    /// The system-memory copy (empty without one).
    const std::vector<uint8_t>& GetShadow() const { return m_shadow; }
    const VertexBufferDesc& GetDesc() const { return m_desc; }

private:
    bool FillFromModelData();
    bool CopyIntoDevice(const void* data, uint32_t offset, uint32_t length, uint32_t flags);

    std::vector<uint8_t> m_shadow;
    bool m_hasShadow = false;
    uint32_t m_formatId = 0;
    uint32_t m_size = 0;              ///< bytes of the device buffer (or of the shadow copy)
    uint32_t m_stream = 0;
    uint32_t m_stride = 0;
    uint32_t m_declarationSlot = 0;
    uint32_t m_secondWord = 0;
    DeviceVertexBuffer* m_buffer = nullptr;
    VertexBufferDesc m_desc;
};
