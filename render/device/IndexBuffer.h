#pragma once

#include <cstdint>
#include <vector>

class DeviceIndexBuffer;
class GraphicsResourceFactory;

/// How an index buffer lives: dynamic index buffers are only a system-memory copy that immediate
/// draws read from; every other usage is a managed 16-bit device buffer.
enum EIndexBufferUsage : uint32_t
{
    EIndexBufferUsage_Managed = 0,
    EIndexBufferUsage_Dynamic = 1,
};

/// What an index buffer is made from.
struct IndexBufferDesc
{
    uint32_t m_size = 0;              ///< bytes
    uint32_t m_initialLength = 0;     ///< bytes at m_initialData
    const void* m_initialData = nullptr;
    uint32_t m_word3 = 0;             ///< kept for the owner
    uint32_t m_word4 = 0;             ///< kept for the owner
    uint32_t m_usage = EIndexBufferUsage_Managed;
};

/// The renderer's index buffer (16-bit indices).
class GpuIndexBuffer
{
public:
    explicit GpuIndexBuffer(const IndexBufferDesc& desc);
    ~GpuIndexBuffer();
    GpuIndexBuffer(const GpuIndexBuffer&) = delete;
    GpuIndexBuffer& operator=(const GpuIndexBuffer&) = delete;

    /// Makes the managed device buffer and copies the initial data in (nothing for dynamic
    /// buffers). False when the device buffer could not be made.
    [[nodiscard]] bool CreateDeviceBuffer(GraphicsResourceFactory& factory);
    void ReleaseDeviceBuffer();

    /// Copies `length` bytes to `offset`: into the shadow copy of a dynamic buffer, else into
    /// the device buffer. Nothing when they do not fit.
    void Write(const void* data, uint32_t offset, uint32_t length);

    /// Device loss and reset: the device buffer is managed and survives a reset with its
    /// contents, and a dynamic buffer has no device buffer, so neither needs anything.
    void OnDeviceLost() {}
    void OnDeviceReset(GraphicsResourceFactory&) {}

    DeviceIndexBuffer* GetDeviceBuffer() const { return m_buffer; }
    uint32_t GetSize() const { return m_size; }
    bool IsDynamic() const { return m_desc.m_usage == EIndexBufferUsage_Dynamic; }
    /// The indices of a dynamic buffer (null for managed ones).
    const uint16_t* GetShadowIndices() const;
    const std::vector<uint8_t>& GetShadow() const { return m_shadow; }
    const IndexBufferDesc& GetDesc() const { return m_desc; }

private:
    std::vector<uint8_t> m_shadow;
    uint32_t m_size = 0;
    DeviceIndexBuffer* m_buffer = nullptr;
    IndexBufferDesc m_desc;
};
