/*
 * Makes the device's buffers, textures, surfaces, vertex declarations, queries and effects, and
 * hands them out through their platform-neutral interfaces. Each method first sets the output to
 * null, then checks the arguments and, where the object depends on it, that the device is alive,
 * and only then creates. A caller therefore finds null in the output after a refused request and
 * can tell the reason from the result. Most objects receive the shared device link, through which
 * they can later see whether the device still exists.
 */
#include "platform/gl/GlResourceFactory.h"

#include "platform/gl/GlEffect.h"
#include "platform/gl/GlIndexBuffer.h"
#include "platform/gl/GlQuery.h"
#include "platform/gl/GlSurface.h"
#include "platform/gl/GlTexture.h"
#include "platform/gl/GlVertexBuffer.h"
#include "platform/gl/GlVertexDeclaration.h"

namespace
{
/// Releases a made object that turned out unusable and answers the failure.
template <class T, class Interface>
DeviceResult Hand(T* made, bool usable, Interface*& out)
{
    // A constructor cannot answer a result, so an object that failed to get its storage is
    // recognised by its validity check. It is given up through Release, as any other holder would
    // do, and reported as a lack of video memory.
    if (!usable)
    {
        made->Release();
        out = nullptr;
        return kDeviceOutOfVideoMemory;
    }
    out = made;
    return kDeviceOk;
}
} // namespace

DeviceResult GlResourceFactory::CreateVertexBuffer(uint32_t bytes, uint32_t usage, EPool pool,
                                                   DeviceVertexBuffer*& buffer)
{
    buffer = nullptr;
    if (bytes == 0 || !m_link->m_alive)
    {
        return kDeviceInvalidCall;
    }
    GlVertexBuffer* made = new GlVertexBuffer(m_link, bytes, usage, pool);
    return Hand(made, made->IsValid(), buffer);
}

DeviceResult GlResourceFactory::CreateIndexBuffer(uint32_t bytes, uint32_t usage, EFormat format, EPool pool,
                                                  DeviceIndexBuffer*& buffer)
{
    buffer = nullptr;
    // Indices are either 16 or 32 bits wide; any other format is refused before an object is made.
    if (bytes == 0 || (format != EFormat_Index16 && format != EFormat_Index32) || !m_link->m_alive)
    {
        return kDeviceInvalidCall;
    }
    GlIndexBuffer* made = new GlIndexBuffer(m_link, bytes, usage, format, pool);
    return Hand(made, made->IsValid(), buffer);
}

DeviceResult GlResourceFactory::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                              EFormat format, EPool pool, DeviceTexture*& texture)
{
    texture = nullptr;
    if (!m_link->m_alive)
    {
        return kDeviceInvalidCall;
    }
    GlTexture* made = nullptr;
    // The size limit is passed along and the texture's own result goes back unchanged. `made`
    // starts as null, so the output stays null when creation stops before assigning it.
    const DeviceResult result = GlTexture::Create2D(m_link, width, height, levels, usage, format, pool,
                                                    m_maxTextureSize, made);
    texture = made;
    return result;
}

DeviceResult GlResourceFactory::CreateCubeTextureFromDds(const void* data, uint32_t bytes, uint32_t mipLevels,
                                                         DeviceTexture*& texture)
{
    texture = nullptr;
    if (!m_link->m_alive)
    {
        return kDeviceInvalidCall;
    }
    // The creation function fills a GlTexture pointer, and a DeviceTexture pointer cannot be bound
    // to that reference, so a local one is filled and then converted.
    GlTexture* made = nullptr;
    const DeviceResult result = GlTexture::CreateCubeFromDds(m_link, static_cast<const uint8_t*>(data), bytes,
                                                             mipLevels, made);
    texture = made;
    return result;
}

DeviceResult GlResourceFactory::CreateDepthStencilSurface(uint32_t width, uint32_t height, EFormat format,
                                                          DeviceSurface*& surface)
{
    surface = nullptr;
    // D24S8 is the one format accepted, and both sides must lie between 1 and m_maxTextureSize.
    // With a limit of 4096, a width of 4096 passes and 4097 is an invalid call.
    if (format != EFormat_D24S8 || width == 0 || height == 0 || width > m_maxTextureSize ||
        height > m_maxTextureSize || !m_link->m_alive)
    {
        return kDeviceInvalidCall;
    }
    SurfaceDesc desc;
    desc.m_format = format;
    desc.m_usage = EUsage_DepthStencil;
    desc.m_pool = EPool_Default;
    desc.m_width = width;
    desc.m_height = height;
    // Null is the only sign of failure here, and since the arguments were checked above, it is
    // reported as a lack of video memory.
    surface = GlSurface::CreateRenderbuffer(m_link, desc);
    return surface != nullptr ? kDeviceOk : kDeviceOutOfVideoMemory;
}

DeviceResult GlResourceFactory::CreateVertexDeclaration(std::span<const VertexElement> elements,
                                                        DeviceVertexDeclaration*& declaration)
{
    declaration = nullptr;
    GlVertexDeclaration* made = new GlVertexDeclaration(elements);
    // A declaration takes no device link, so it can be made whether or not the device is alive.
    // One without elements is refused like an invalid one.
    if (!made->IsValid() || made->GetElements().empty())
    {
        made->Release();
        return kDeviceInvalidCall;
    }
    declaration = made;
    return kDeviceOk;
}

DeviceResult GlResourceFactory::CreateOcclusionQuery(DeviceQuery*& query)
{
    query = nullptr;
    // A dead device is answered with "not available" here, where the buffer and texture methods
    // answer with an invalid call.
    if (!m_link->m_alive)
    {
        return kDeviceNotAvailable;
    }
    query = new GlQuery(m_link);
    return kDeviceOk;
}

DeviceResult GlResourceFactory::CreateEffect(const void* code, uint32_t bytes, std::string& errors,
                                             DeviceEffect*& effect)
{
    effect = nullptr;
    errors.clear();
    // The code is read in full before an effect exists, so bad data leaves nothing to release: the
    // output stays null and `errors` is passed to the reader for the reason.
    EffectPayload payload;
    if (EffectPayload::Read(code, bytes, payload, &errors) != EEffectPayloadResult_Ok)
        return kDeviceFail;
    // The payload is moved, not copied, into the effect. Every effect made here is given the same
    // m_programs and m_draw.
    effect = new GlEffect(m_link, m_programs, m_draw, std::move(payload));
    return kDeviceOk;
}
