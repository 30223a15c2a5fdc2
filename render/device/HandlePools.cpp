/*
 * Gives GPU textures, vertex buffers and index buffers integer handles and ties their lifetime to
 * the render device. A create call builds the object, asks the current graphics device for its
 * device object if there is one, and then pools it; the matching destroy call undoes both steps.
 * Effect wrappers are pooled too, but are not deleted here. When the device is lost or reset, the
 * three listeners lead back into the walkers below, which pass the event on to the pooled objects.
 * Reserve has to run before handles are made, because it empties the pools and sets their sizes.
 */
#include "render/device/HandlePools.h"

#include "render/device/DynamicRing.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderSettings.h"
#include "render/device/RenderStateCache.h"

#include "platform/graphics/GraphicsDevice.h"

#include <new>

GpuHandlePools& GpuHandlePools::Instance()
{
    static GpuHandlePools s_pools;
    return s_pools;
}

// Each listener stores a reference to this object and two member pointers, lost first and reset
// second. Both have the same type, so the compiler would not notice them being swapped.
GpuHandlePools::GpuHandlePools()
    : m_indexBufferListener(*this, &GpuHandlePools::IndexBuffersLost, &GpuHandlePools::IndexBuffersReset),
      m_vertexBufferListener(*this, &GpuHandlePools::VertexBuffersLost, &GpuHandlePools::VertexBuffersReset),
      m_textureListener(*this, &GpuHandlePools::TexturesLost, &GpuHandlePools::TexturesReset)
{
}

GpuHandlePools::~GpuHandlePools()
{
    DestroyAll();
}

bool GpuHandlePools::Reserve()
{
    // Old objects go first, while their handles can still be looked up. The chain below stops at
    // the first pool that gets no memory, leaving the later ones unreserved.
    DestroyAll();
    return m_effects.Reserve(kEffectCapacity) && m_textures.Reserve(kTextureCapacity) &&
           m_vertexBuffers.Reserve(kVertexBufferCapacity) && m_indexBuffers.Reserve(kIndexBufferCapacity);
}

void GpuHandlePools::DestroyAll()
{
    // Effects have no loop here because their pool does not own them. The destroy calls skip free
    // handles, so gaps in the range do no harm.
    for (PoolHandle handle = 0; handle < m_textures.GetUsedCount(); ++handle)
        DestroyTexture(handle);
    for (PoolHandle handle = 0; handle < m_vertexBuffers.GetUsedCount(); ++handle)
        DestroyVertexBuffer(handle);
    for (PoolHandle handle = 0; handle < m_indexBuffers.GetUsedCount(); ++handle)
        DestroyIndexBuffer(handle);
}

PoolHandle GpuHandlePools::CreateTextureHandle(const TextureDesc& desc)
{
    GpuTexture* const texture = new (std::nothrow) GpuTexture(desc);
    if (texture == nullptr)
        return kNoHandle;
    // The handle stands for the texture even when the device could not make its device object now:
    // the texture then holds none, as it does while the device is lost.
    if (GraphicsDevice* const device = GetRenderDevice().GetDevice())
        static_cast<void>(texture->Create(*device, RenderSettings::GetMaxTextureSize()));
    // Pooling comes last, so a full pool is found with the object already built. It must then be
    // deleted here, since no handle would lead to it.
    const PoolHandle handle = m_textures.Add(texture, 0);
    if (handle == kNoHandle)
        delete texture;
    return handle;
}

PoolHandle GpuHandlePools::CreateVertexBufferHandle(const VertexBufferDesc& desc)
{
    GpuVertexBuffer* const buffer = new (std::nothrow) GpuVertexBuffer(desc);
    if (buffer == nullptr)
        return kNoHandle;
    // As for textures: the handle stands for the buffer; one without its device buffer refuses
    // every lock and draws nothing.
    if (GraphicsDevice* const device = GetRenderDevice().GetDevice())
        static_cast<void>(buffer->CreateDeviceBuffer(device->GetResourceFactory()));
    // Same rule as for textures: without a handle nobody else could free the buffer, so it is
    // deleted on the spot.
    const PoolHandle handle = m_vertexBuffers.Add(buffer, 0);
    if (handle == kNoHandle)
        delete buffer;
    return handle;
}

PoolHandle GpuHandlePools::CreateIndexBufferHandle(const IndexBufferDesc& desc)
{
    GpuIndexBuffer* const buffer = new (std::nothrow) GpuIndexBuffer(desc);
    if (buffer == nullptr)
        return kNoHandle;
    // A dynamic index buffer makes no device object in this call; its memory copy was filled by
    // the constructor.
    if (GraphicsDevice* const device = GetRenderDevice().GetDevice())
        static_cast<void>(buffer->CreateDeviceBuffer(device->GetResourceFactory()));
    const PoolHandle handle = m_indexBuffers.Add(buffer, 0);
    if (handle == kNoHandle)
        delete buffer;
    return handle;
}

PoolHandle GpuHandlePools::AddEffectWrapper(EffectWrapper* wrapper)
{
    return m_effects.Add(wrapper, 0);
}

void GpuHandlePools::ClearEffectWrapper(PoolHandle handle)
{
    // Only the pointer is cleared. The entry is not removed, so the number stays taken and later
    // lookups find no effect.
    if (HandlePool<EffectWrapper>::Item* const item = m_effects.Get(handle))
        item->m_object = nullptr;
}

void GpuHandlePools::DestroyTexture(PoolHandle handle)
{
    // A free handle ends the call here, so destroying the same handle twice does not delete twice.
    if (m_textures.IsFree(handle))
        return;
    // The object is reached through its handle, so the delete has to come before the entry is
    // removed.
    delete m_textures.GetObject(handle);
    m_textures.Remove(handle);
}

void GpuHandlePools::DestroyVertexBuffer(PoolHandle handle)
{
    if (m_vertexBuffers.IsFree(handle))
        return;
    delete m_vertexBuffers.GetObject(handle);
    m_vertexBuffers.Remove(handle);
}

void GpuHandlePools::DestroyIndexBuffer(PoolHandle handle)
{
    if (m_indexBuffers.IsFree(handle))
        return;
    delete m_indexBuffers.GetObject(handle);
    m_indexBuffers.Remove(handle);
}

void GpuHandlePools::IndexBuffersLost()
{
    // GpuIndexBuffer ignores both loss and reset, so this walk and the one below leave the index
    // buffers as they are.
    m_indexBuffers.ForEachObject([](GpuIndexBuffer& buffer) { buffer.OnDeviceLost(); });
}

void GpuHandlePools::IndexBuffersReset()
{
    GraphicsDevice* const device = GetRenderDevice().GetDevice();
    if (device == nullptr)
        return;
    GraphicsResourceFactory& factory = device->GetResourceFactory();
    m_indexBuffers.ForEachObject([&factory](GpuIndexBuffer& buffer) { buffer.OnDeviceReset(factory); });
}

void GpuHandlePools::VertexBuffersLost()
{
    m_vertexBuffers.ForEachObject([](GpuVertexBuffer& buffer) { buffer.OnDeviceLost(); });
}

void GpuHandlePools::VertexBuffersReset()
{
    GraphicsDevice* const device = GetRenderDevice().GetDevice();
    if (device == nullptr)
        return;
    GraphicsResourceFactory& factory = device->GetResourceFactory();
    m_vertexBuffers.ForEachObject([&factory](GpuVertexBuffer& buffer) { buffer.OnDeviceReset(factory); });
}

void GpuHandlePools::TexturesLost()
{
    m_textures.ForEachObject([](GpuTexture& texture) { texture.OnDeviceLost(); });
}

void GpuHandlePools::TexturesReset()
{
    GraphicsDevice* const device = GetRenderDevice().GetDevice();
    if (device == nullptr)
        return;
    // The limit is read once, so one walk applies the same maximum to all textures, the same
    // setting that CreateTextureHandle uses.
    const uint32_t maxTextureSize = RenderSettings::GetMaxTextureSize();
    m_textures.ForEachObject([&](GpuTexture& texture) { texture.OnDeviceReset(*device, maxTextureSize); });
}

void AttachGpuResourcesToDevice(RenderDevice& device)
{
    GpuHandlePools& pools = GpuHandlePools::Instance();
    // The state cache needs its own setter: SetListener on that slot would clear the typed pointer
    // through which SetAntialiasing requests render states. The device stores bare pointers, so
    // the listeners must outlive their use.
    device.SetStateCache(&RenderStateCache::Instance());
    device.SetListener(ERenderDeviceClient_IndexBuffers, &pools.GetIndexBufferListener());
    device.SetListener(ERenderDeviceClient_VertexBuffers, &pools.GetVertexBufferListener());
    device.SetListener(ERenderDeviceClient_Textures, &pools.GetTextureListener());
    device.SetListener(ERenderDeviceClient_Rings, &DynamicBufferRings::Instance());
}
