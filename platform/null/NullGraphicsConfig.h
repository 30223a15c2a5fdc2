#pragma once

#include "platform/graphics/GraphicsResult.h"
#include "platform/graphics/GraphicsTypes.h"

#include <array>
#include <cstdint>
#include <vector>

/// A scripted answer of CheckDeviceFormat for one (format, usage, resource type).
struct NullFormatAnswer
{
    EFormat m_format = EFormat_Unknown;
    uint32_t m_usage = EUsage_None;   ///< EUsage bits, compared exactly
    EResourceType m_type = EResourceType_Texture;
    DeviceResult m_result = kDeviceNotAvailable;
};

/// One adapter of the null graphics system.
struct NullAdapterConfig
{
    AdapterIdentifier m_identifier;
    DisplayMode m_currentMode;
    std::vector<DisplayMode> m_modes;   ///< in enumeration order; any mix of formats
    DeviceCaps m_caps;
    /// Quality levels per multisample type (index = type); 0 = the type is not available.
    std::array<uint32_t, kMaxMultisampleType + 1> m_multisampleQualityLevels{};
    /// Answers that replace the default of CheckDeviceFormat (known formats Ok, depth formats
    /// only as depth-stencil, block-compressed ones not as render targets).
    std::vector<NullFormatAnswer> m_formatAnswers;
};

/// What the null graphics system offers. Tests change it before they ask.
struct NullGraphicsConfig
{
    std::vector<NullAdapterConfig> m_adapters;
    /// Client size a windowed device with a 0 back-buffer size takes.
    uint32_t m_windowedClientWidth = 640;
    uint32_t m_windowedClientHeight = 480;
    bool m_occlusionQueries = true;   ///< false: CreateOcclusionQuery answers NotAvailable

    /// One adapter "Null graphics adapter": display modes 640x480 to 2048x1536 at 60 Hz (and
    /// 1024x768 at 75 Hz) in X8R8G8B8 and R5G6B5, current mode 1024x768 at 60 Hz X8R8G8B8;
    /// shader model 3.0; 4096-texel textures; multisampling up to 4 samples.
    static NullGraphicsConfig Default();

    /// Checks presentation parameters as a device would and fills in what they leave to the
    /// device (a windowed 0 size becomes the client size; a back-buffer count of 0 becomes 1):
    /// InvalidCall for an adapter out of range, a back-buffer format that cannot be shown, a
    /// full-screen size and refresh no mode has, a multisample type or quality the adapter
    /// lacks, or an automatic depth buffer of a non-depth format.
    DeviceResult ResolvePresentation(uint32_t adapter, PresentParameters& parameters) const;
};
