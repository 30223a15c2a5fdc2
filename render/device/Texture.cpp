/*
 * Makes, measures, fills and gives up the device objects behind a texture description. Create
 * chooses by kind between loading a DDS image, making a blank texture or a surface, and asking the
 * device for one of its own; the results land in m_texture, m_surface or both. Release is the
 * shared way out for the destructor, a repeated Create and a device loss. The description outlives
 * the device objects, which is what lets OnDeviceReset build the device-bound kinds again.
 */
#include "render/device/Texture.h"

#include "render/device/DdsLoader.h"

#include "platform/graphics/DeviceSurface.h"
#include "platform/graphics/DeviceTexture.h"
#include "platform/graphics/GraphicsDevice.h"

#include <cstdlib>
#include <cstring>

namespace
{
/// Sets every byte of the rows of one level.
void FillLevel(DeviceTexture& texture, uint32_t level, uint8_t value)
{
    SurfaceDesc desc;
    if (texture.GetLevelDesc(level, desc) < 0)
        return;
    LockedRect locked;
    if (texture.LockRect(level, locked, ELockFlags_None) < 0 || locked.m_bits == nullptr)
        return;
    const uint32_t pitch = uint32_t(std::abs(locked.m_pitch));
    const uint32_t rowBytes = GetFormatRowPitch(desc.m_format, desc.m_width);
    const uint32_t rows = GetFormatRowCount(desc.m_format, desc.m_height);
    uint8_t* const bits = static_cast<uint8_t*>(locked.m_bits);
    // Rows lie one pitch apart, which may be more than their own bytes: with a pitch of 256 and
    // 200 bytes per row, 200 are set and 56 of padding are left alone.
    for (uint32_t row = 0; row < rows; ++row)
        std::memset(bits + uint64_t(row) * pitch, value, rowBytes < pitch ? rowBytes : pitch);
    texture.UnlockRect(level);
}
}

GpuTexture::GpuTexture(const TextureDesc& desc) : m_desc(desc)
{
}

GpuTexture::~GpuTexture()
{
    Release();
}

bool GpuTexture::Create(GraphicsDevice& device, uint32_t maxTextureSize)
{
    // The calls below write into the same two pointers, so objects from an earlier Create must be
    // given up first.
    Release();
    GraphicsResourceFactory& factory = device.GetResourceFactory();
    switch (m_desc.m_kind)
    {
    case ETextureKind_Image:
    case ETextureKind_CubeImage:
        return m_desc.HasImage() ? CreateImage(device, maxTextureSize) : CreateBlank(device);
    case ETextureKind_RenderTarget:
        if (factory.CreateTexture(m_desc.m_width, m_desc.m_height, 1, EUsage_RenderTarget, m_desc.m_format,
                                  EPool_Default, m_texture) < 0)
            return false;
        // A render target needs both objects, so a failure here gives the texture back as well and
        // leaves nothing half made.
        if (m_texture->GetSurfaceLevel(0, m_surface) < 0)
        {
            Release();
            return false;
        }
        return true;
    case ETextureKind_DepthSurface:
        // The format is fixed here; the description's own format plays no part for this kind.
        return factory.CreateDepthStencilSurface(m_desc.m_width, m_desc.m_height, EFormat_D24S8, m_surface) >= 0;
    case ETextureKind_DeviceDepth:
        return device.GetDepthStencilSurface(m_surface) >= 0;
    case ETextureKind_BackBuffer:
        return device.GetBackBuffer(m_surface) >= 0;
    case ETextureKind_Reserved6:
    case ETextureKind_Placeholder:
        return true;
    }
    // Only a value outside the enumeration gets here, such as 1, which has no enumerator.
    return false;
}

bool GpuTexture::CreateImage(GraphicsDevice& device, uint32_t maxTextureSize)
{
    // The image runs from its offset to the end of the data it lies in; its header says how much
    // of that it takes.
    const uint64_t size = m_desc.m_imageData.Size();
    const uint32_t offset = m_desc.m_imageOffset;
    // The offset is checked before the subtraction because the sizes are unsigned: 120 into 100
    // bytes would wrap to a huge length, and gives empty bounds instead.
    const DataBounds image = offset <= size ? m_desc.m_imageData.Slice(offset, size - offset) : DataBounds();
    return CreateTextureFromDds(device.GetResourceFactory(), image, maxTextureSize, m_texture) >= 0;
}

bool GpuTexture::CreateBlank(GraphicsDevice& device)
{
    if (device.GetResourceFactory().CreateTexture(m_desc.m_width, m_desc.m_height, m_desc.m_levelCount, EUsage_None,
                                                  m_desc.m_format, EPool_Managed, m_texture) < 0)
        return false;
    // The count is asked of the texture, as the one in the description may be 0, its default.
    for (uint32_t level = 0; level < m_texture->GetLevelCount(); ++level)
        FillLevel(*m_texture, level, 0);
    return true;
}

void GpuTexture::Release()
{
    // Both pointers are cleared after use, so a second call, such as the destructor after a device
    // loss, does nothing.
    if (m_surface != nullptr)
    {
        m_surface->Release();
        m_surface = nullptr;
    }
    if (m_texture != nullptr)
    {
        m_texture->Release();
        m_texture = nullptr;
    }
}

uint32_t GpuTexture::GetWidth() const
{
    // The surface is asked first because the depth and back buffer kinds have no texture.
    if (m_surface != nullptr)
        return m_surface->GetDesc().m_width;
    SurfaceDesc desc;
    if (m_texture != nullptr && m_texture->GetLevelDesc(0, desc) >= 0)
        return desc.m_width;
    return 0;
}

uint32_t GpuTexture::GetHeight() const
{
    if (m_surface != nullptr)
        return m_surface->GetDesc().m_height;
    SurfaceDesc desc;
    if (m_texture != nullptr && m_texture->GetLevelDesc(0, desc) >= 0)
        return desc.m_height;
    return 0;
}

DeviceSurface* GpuTexture::GetSurface() const
{
    if (m_surface != nullptr)
        m_surface->AddRef();
    return m_surface;
}

void GpuTexture::Fill(uint8_t value)
{
    // Only plain textures are filled; other resource kinds and the levels below 0 keep their
    // contents.
    if (m_texture != nullptr && m_texture->GetKind() == EResourceType_Texture)
        FillLevel(*m_texture, 0, value);
}

void GpuTexture::OnDeviceLost()
{
    if (IsDeviceBound())
        Release();
}

void GpuTexture::OnDeviceReset(GraphicsDevice& device, uint32_t maxTextureSize)
{
    // A texture that cannot be made again holds no device object until the next reset.
    if (IsDeviceBound())
        static_cast<void>(Create(device, maxTextureSize));
}
