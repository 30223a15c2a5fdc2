#pragma once

#include "platform/graphics/GraphicsFormats.h"
#include "platform/host/WindowSystem.h"

#include <array>
#include <cstdint>
#include <vector>

// Records passed across the graphics interfaces: adapters, modes, presentation, capabilities,
// rectangles and lock results. Enumerated fields keep the device's own numbers.

/// How the back buffers are swapped at Present.
enum ESwapEffect : uint32_t
{
    ESwapEffect_Discard = 1,
    ESwapEffect_Flip = 2,
    ESwapEffect_Copy = 3,
};

/// Values of PresentParameters::m_presentationInterval.
enum EPresentInterval : uint32_t
{
    EPresentInterval_Default = 0,             ///< wait for the vertical blank
    EPresentInterval_One = 1,
    EPresentInterval_Immediate = 0x80000000u, ///< do not wait
};

/// Kind of device; only hardware devices are made.
enum EDeviceType : uint32_t
{
    EDeviceType_Hal = 1,
};

/// Behaviour bits of CreateDevice.
enum ECreateFlags : uint32_t
{
    ECreateFlags_SoftwareVertexProcessing = 0x20,
    ECreateFlags_HardwareVertexProcessing = 0x40,
};

/// A display mode: size in pixels, refresh in Hz (0 = the host's default), format.
struct DisplayMode
{
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_refreshRate = 0;
    EFormat m_format = EFormat_Unknown;

    friend constexpr bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

/// How a device presents: the back buffer, the depth buffer it makes, windowing and vsync.
struct PresentParameters
{
    uint32_t m_backBufferWidth = 0;         ///< 0 in a window: the client width
    uint32_t m_backBufferHeight = 0;        ///< 0 in a window: the client height
    EFormat m_backBufferFormat = EFormat_Unknown;
    uint32_t m_backBufferCount = 0;         ///< 0 counts as 1
    EMultisampleType m_multisampleType = EMultisampleType_None;
    uint32_t m_multisampleQuality = 0;
    ESwapEffect m_swapEffect = ESwapEffect_Discard;
    WindowHandle m_deviceWindow = nullptr;  ///< null: the focus window
    bool m_windowed = true;
    bool m_enableAutoDepthStencil = false;
    EFormat m_autoDepthStencilFormat = EFormat_Unknown;
    uint32_t m_flags = 0;
    uint32_t m_fullScreenRefreshRate = 0;   ///< Hz; 0 in a window
    uint32_t m_presentationInterval = EPresentInterval_Default;   ///< EPresentInterval

    friend bool operator==(const PresentParameters&, const PresentParameters&) = default;
};

/// Builds the version word of a vertex shader model (0xFFFE0000 | major << 8 | minor).
constexpr uint32_t VertexShaderVersion(uint32_t major, uint32_t minor)
{
    return 0xFFFE0000u | (major << 8) | minor;
}
/// Builds the version word of a pixel shader model (0xFFFF0000 | major << 8 | minor).
constexpr uint32_t PixelShaderVersion(uint32_t major, uint32_t minor)
{
    return 0xFFFF0000u | (major << 8) | minor;
}
/// The major number of a shader version word.
constexpr uint32_t ShaderVersionMajor(uint32_t version) { return (version >> 8) & 0xFFu; }

/// What a device can do, as far as the renderer asks.
struct DeviceCaps
{
    EDeviceType m_deviceType = EDeviceType_Hal;
    uint32_t m_adapterOrdinal = 0;
    uint32_t m_vertexShaderVersion = 0;     ///< VertexShaderVersion(major, minor)
    uint32_t m_pixelShaderVersion = 0;      ///< PixelShaderVersion(major, minor)
    uint32_t m_maxTextureWidth = 0;         ///< texels
    uint32_t m_maxTextureHeight = 0;        ///< texels
    uint32_t m_maxSimultaneousTextures = 0;
    uint32_t m_maxUserClipPlanes = 0;
    uint32_t m_maxStreams = 0;
    uint32_t m_maxPrimitiveCount = 0;
    uint32_t m_maxVertexIndex = 0;
    uint32_t m_numSimultaneousRenderTargets = 0;
};

/// The identity of an adapter (kept for display only). Texts are UTF-8, zero-terminated.
struct AdapterIdentifier
{
    static constexpr uint32_t kDriverBytes = 512;
    static constexpr uint32_t kDescriptionBytes = 512;
    static constexpr uint32_t kDeviceNameBytes = 32;

    std::array<char, kDriverBytes> m_driver{};
    std::array<char, kDescriptionBytes> m_description{};
    std::array<char, kDeviceNameBytes> m_deviceName{};
    uint64_t m_driverVersion = 0;
    uint32_t m_vendorId = 0;
    uint32_t m_deviceId = 0;
    uint32_t m_subSystemId = 0;
    uint32_t m_revision = 0;
};

/// A viewport in pixels of the current render target, with its depth range.
struct Viewport
{
    uint32_t m_x = 0;
    uint32_t m_y = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    float m_minZ = 0.0f;
    float m_maxZ = 1.0f;

    friend bool operator==(const Viewport&, const Viewport&) = default;
};

/// A rectangle of pixels; right and bottom are exclusive.
struct DeviceRect
{
    int32_t m_left = 0;
    int32_t m_top = 0;
    int32_t m_right = 0;
    int32_t m_bottom = 0;

    int32_t GetWidth() const { return m_right - m_left; }
    int32_t GetHeight() const { return m_bottom - m_top; }
    friend bool operator==(const DeviceRect&, const DeviceRect&) = default;
};

/// The description of a surface or of one texture level.
struct SurfaceDesc
{
    EFormat m_format = EFormat_Unknown;
    EResourceType m_type = EResourceType_Surface;
    uint32_t m_usage = EUsage_None;            ///< EUsage bits
    EPool m_pool = EPool_Default;
    EMultisampleType m_multisampleType = EMultisampleType_None;
    uint32_t m_multisampleQuality = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};

/// A locked texture level: the first row and the bytes from one row (of blocks, for
/// block-compressed formats) to the next.
struct LockedRect
{
    int32_t m_pitch = 0;
    void* m_bits = nullptr;
};

/// Entries per channel of a gamma ramp.
inline constexpr uint32_t kGammaRampEntries = 256;

/// The gamma look-up applied when the back buffer is shown: input level i gives output
/// m_red[i] (and so on) on a 0-65535 scale.
struct GammaRamp
{
    std::array<uint16_t, kGammaRampEntries> m_red{};
    std::array<uint16_t, kGammaRampEntries> m_green{};
    std::array<uint16_t, kGammaRampEntries> m_blue{};

    friend bool operator==(const GammaRamp&, const GammaRamp&) = default;
};

/// A clip plane (a, b, c, d) in clip space: points with a·x + b·y + c·z + d·w >= 0 are kept.
using ClipPlane = std::array<float, 4>;

/// A copy of the last presented back buffer, top row first, 4 bytes R, G, B, A per pixel.
struct PresentedFrame
{
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    std::vector<uint8_t> m_rgba;
};
