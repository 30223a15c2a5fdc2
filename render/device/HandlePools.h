#pragma once

#include "render/device/HandlePool.h"
#include "render/device/IndexBuffer.h"
#include "render/device/RenderDeviceListener.h"
#include "render/device/Texture.h"
#include "render/device/VertexBuffer.h"

#include <cstdint>

class RenderDevice;

/// A standalone effect of an effect instance (its effect, error text and technique), kept outside
/// the resource registry. Its contents belong to the effect instances.
struct EffectWrapper;

/// The renderer's GPU handle pools: standalone effects, textures, vertex buffers and index
/// buffers, through which the rest of the renderer names these objects by small integers. The
/// typed front ends make and destroy the objects on the render device's graphics device. One per
/// process (Instance); main thread only.
class GpuHandlePools
{
public:
    static constexpr int32_t kEffectCapacity = 60;
    static constexpr int32_t kTextureCapacity = 2000;
    static constexpr int32_t kVertexBufferCapacity = 1000;
    static constexpr int32_t kIndexBufferCapacity = 1000;

    static GpuHandlePools& Instance();

    GpuHandlePools();
    ~GpuHandlePools();
    GpuHandlePools(const GpuHandlePools&) = delete;
    GpuHandlePools& operator=(const GpuHandlePools&) = delete;

    /// Empties the four pools and sets their capacities (done once at renderer start). Objects
    /// still pooled are destroyed first. False when the memory cannot be had.
    bool Reserve();

    /// Makes a texture object and pools it. A texture whose device object cannot be made is still
    /// pooled, without it; kNoHandle only when the pool is full.
    PoolHandle CreateTextureHandle(const TextureDesc& desc);
    /// Makes a vertex buffer object and pools it (also when its device buffer cannot be made).
    PoolHandle CreateVertexBufferHandle(const VertexBufferDesc& desc);
    /// Makes an index buffer object and pools it (also when its device buffer cannot be made).
    PoolHandle CreateIndexBufferHandle(const IndexBufferDesc& desc);
    /// Pools a standalone effect; the pool does not own it.
    PoolHandle AddEffectWrapper(EffectWrapper* wrapper);
    /// Forgets the effect of a handle; the handle stays used.
    void ClearEffectWrapper(PoolHandle handle);

    /// Release the device objects, delete the object and free the handle; nothing for a free handle.
    void DestroyTexture(PoolHandle handle);
    void DestroyVertexBuffer(PoolHandle handle);
    void DestroyIndexBuffer(PoolHandle handle);

    GpuTexture* GetTexture(PoolHandle handle) const { return m_textures.GetObject(handle); }
    GpuVertexBuffer* GetVertexBuffer(PoolHandle handle) const { return m_vertexBuffers.GetObject(handle); }
    GpuIndexBuffer* GetIndexBuffer(PoolHandle handle) const { return m_indexBuffers.GetObject(handle); }
    EffectWrapper* GetEffectWrapper(PoolHandle handle) const { return m_effects.GetObject(handle); }

    HandlePool<EffectWrapper>& GetEffectPool() { return m_effects; }
    HandlePool<GpuTexture>& GetTexturePool() { return m_textures; }
    HandlePool<GpuVertexBuffer>& GetVertexBufferPool() { return m_vertexBuffers; }
    HandlePool<GpuIndexBuffer>& GetIndexBufferPool() { return m_indexBuffers; }

    /// The device loss and reset walkers of the index buffer, vertex buffer and texture pools.
    /// (Standalone effects are told through the effect registry's walk.)
    RenderDeviceListener& GetIndexBufferListener() { return m_indexBufferListener; }
    RenderDeviceListener& GetVertexBufferListener() { return m_vertexBufferListener; }
    RenderDeviceListener& GetTextureListener() { return m_textureListener; }

private:
    /// Calls one pool's walker at loss and reset.
    class PoolListener : public RenderDeviceListener
    {
    public:
        using Walk = void (GpuHandlePools::*)();
        PoolListener(GpuHandlePools& pools, Walk lost, Walk reset) : m_pools(pools), m_lost(lost), m_reset(reset) {}
        void OnDeviceLost() override { (m_pools.*m_lost)(); }
        void OnDeviceReset() override { (m_pools.*m_reset)(); }

    private:
        GpuHandlePools& m_pools;
        Walk m_lost;
        Walk m_reset;
    };

    void DestroyAll();
    void IndexBuffersLost();
    void IndexBuffersReset();
    void VertexBuffersLost();
    void VertexBuffersReset();
    void TexturesLost();
    void TexturesReset();

    HandlePool<EffectWrapper> m_effects;
    HandlePool<GpuTexture> m_textures;
    HandlePool<GpuVertexBuffer> m_vertexBuffers;
    HandlePool<GpuIndexBuffer> m_indexBuffers;
    PoolListener m_indexBufferListener;
    PoolListener m_vertexBufferListener;
    PoolListener m_textureListener;
};

/// Puts the GPU objects of this library on the device's loss and reset lists: the state cache,
/// the index buffer, vertex buffer and texture pools, and the dynamic rings.
void AttachGpuResourcesToDevice(RenderDevice& device);
