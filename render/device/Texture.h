#pragma once

#include "core/memory/OffsetPointer.h"
#include "platform/graphics/GraphicsFormats.h"

#include <cstdint>

class DeviceSurface;
class DeviceTexture;
class GraphicsDevice;

/// What a texture object is made as.
enum ETextureKind : int32_t
{
    ETextureKind_Image = 0,          ///< from a DDS image when one is given, else a blank managed texture
    ETextureKind_RenderTarget = 2,   ///< one-level render-target texture; keeps level 0's surface
    ETextureKind_DepthSurface = 3,   ///< a D24S8 depth-stencil surface of the descriptor's size
    ETextureKind_DeviceDepth = 4,    ///< the device's own depth-stencil surface
    ETextureKind_BackBuffer = 5,     ///< the device's back buffer
    ETextureKind_Reserved6 = 6,      ///< no object; released and remade with the device like kinds 2-5
    ETextureKind_CubeImage = 7,      ///< as kind 0; the image's own header says whether it is a cube
    ETextureKind_Placeholder = 8,    ///< descriptor only, no device object
};

/// The description a texture object is made from.
struct TextureDesc
{
    static constexpr uint32_t kUnset = 0xFFFFFFFFu;

    ETextureKind m_kind = ETextureKind_Placeholder;
    uint32_t m_width = kUnset;
    uint32_t m_height = kUnset;
    EFormat m_format = EFormat_Unknown;
    uint32_t m_levelCount = 0;
    /// The data the DDS image lies in (empty: no image) and the image's offset within it. The
    /// image's size, levels, format and cube form come from its own header.
    DataBounds m_imageData;
    uint32_t m_imageOffset = 0;

    bool HasImage() const { return !m_imageData.IsEmpty(); }
};

/// The renderer's texture object: its description, the device texture (if any) and, for the
/// kinds that draw into or hold a surface, that surface.
class GpuTexture
{
public:
    explicit GpuTexture(const TextureDesc& desc);
    ~GpuTexture();
    GpuTexture(const GpuTexture&) = delete;
    GpuTexture& operator=(const GpuTexture&) = delete;

    /// Makes the device objects of the kind. False when they could not be made (the object then
    /// stays without them, a placeholder in effect); placeholders always succeed.
    [[nodiscard]] bool Create(GraphicsDevice& device, uint32_t maxTextureSize);
    /// Gives up the texture and the surface.
    void Release();

    /// Texels, from the kept surface if any, else from level 0 of the texture; 0 without either.
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    DeviceTexture* GetTexture() const { return m_texture; }
    /// The kept surface (level 0 for a render target) with a reference for the caller; null when
    /// there is none.
    DeviceSurface* GetSurface() const;
    /// Sets every byte of level 0 to `value`.
    void Fill(uint8_t value);

    /// Render targets and surfaces (kinds 2 to 6) do not survive a reset: they are released at a
    /// loss and made again from the description at the reset.
    void OnDeviceLost();
    void OnDeviceReset(GraphicsDevice& device, uint32_t maxTextureSize);

    const TextureDesc& GetDesc() const { return m_desc; }

private:
    bool IsDeviceBound() const
    {
        return m_desc.m_kind >= ETextureKind_RenderTarget && m_desc.m_kind <= ETextureKind_Reserved6;
    }
    [[nodiscard]] bool CreateImage(GraphicsDevice& device, uint32_t maxTextureSize);
    [[nodiscard]] bool CreateBlank(GraphicsDevice& device);

    TextureDesc m_desc;
    DeviceSurface* m_surface = nullptr;
    DeviceTexture* m_texture = nullptr;
};
