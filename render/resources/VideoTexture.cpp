/*
 * Owns a pooled texture whose pixels are written between Lock and Unlock, and a registry entry
 * through which draws find it by key. Create acquires the texture, then the key, then the entry,
 * and the destructor undoes them in reverse. The m_locked flag pairs each successful Lock with one
 * Unlock.
 */
#include "render/resources/VideoTexture.h"

#include "platform/graphics/DeviceTexture.h"
#include "render/device/HandlePools.h"
#include "render/device/Texture.h"
#include "render/effects/ResourceRegistry.h"
#include "render/resources/TextureReference.h"

namespace
{
/// Video textures' draw handles: a high word no container uses, below the reserved handles, and a
/// low word counted on, so that a texture made after another was released never takes its key
/// while a draw of the old one may still be queued.
constexpr uint32_t kHandleHigh = 0x7D00u;
uint32_t s_nextLow = 0;
}

std::unique_ptr<VideoTexture> VideoTexture::Create(uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0)
        return nullptr;
    TextureDesc desc;
    desc.m_kind = ETextureKind_Image;
    desc.m_width = width;
    desc.m_height = height;
    desc.m_format = EFormat_A8R8G8B8;
    desc.m_levelCount = 1;
    std::unique_ptr<VideoTexture> texture(new VideoTexture());
    texture->m_width = width;
    texture->m_height = height;
    GpuHandlePools& pools = GpuHandlePools::Instance();
    texture->m_texture = pools.CreateTextureHandle(desc);
    // The pool may hand out a handle whose device object is missing. Returning here runs the
    // destructor, which gives the handle back and skips the registry because m_reference is still
    // null.
    if (texture->m_texture == kNoHandle || pools.GetTexture(texture->m_texture)->GetTexture() == nullptr)
        return nullptr;
    // The mask keeps the counter out of the high word: count 5 gives 0x7D000005, and count 0x10000
    // starts again at low word 0.
    texture->m_drawHandle = (kHandleHigh << 16) | (s_nextLow++ & 0xFFFFu);
    texture->m_reference = new TextureReference(texture->m_drawHandle, pools.GetTexture(texture->m_texture));
    if (!ResourceRegistry::Get().Insert(EResourceCategory_TextureReference, texture->m_reference))
        return nullptr;
    return texture;
}

VideoTexture::~VideoTexture()
{
    if (m_locked)
        Unlock();
    if (m_reference != nullptr)
    {
        // The entry leaves the registry before it is deleted, and the texture it points to goes
        // last. The second argument is the key's upper half, 0 for a 32-bit draw handle.
        ResourceRegistry::Get().Remove(m_drawHandle, 0);
        delete m_reference;
    }
    if (m_texture != kNoHandle)
        GpuHandlePools::Instance().DestroyTexture(m_texture);
}

bool VideoTexture::Lock(uint8_t*& pixels, uint32_t& pitch)
{
    GpuTexture* const texture = GpuHandlePools::Instance().GetTexture(m_texture);
    DeviceTexture* const device = texture != nullptr ? texture->GetTexture() : nullptr;
    LockedRect locked;
    // Testing m_locked first keeps a second Lock from reaching the device. On failure the caller's
    // pixels and pitch stay unwritten.
    if (m_locked || device == nullptr || device->LockRect(0, locked, 0) < 0 || locked.m_bits == nullptr)
        return false;
    pixels = static_cast<uint8_t*>(locked.m_bits);
    pitch = uint32_t(locked.m_pitch);
    m_locked = true;
    return true;
}

void VideoTexture::Unlock()
{
    if (!m_locked)
        return;
    // Cleared before the device object is looked up, so the flag does not stay set when that
    // object is gone.
    m_locked = false;
    GpuTexture* const texture = GpuHandlePools::Instance().GetTexture(m_texture);
    if (texture != nullptr && texture->GetTexture() != nullptr)
        texture->GetTexture()->UnlockRect(0);
}
