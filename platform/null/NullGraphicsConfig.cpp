/*
 * Builds the default description of a null adapter and checks presentation parameters against
 * whatever configuration is in force. Default fills one adapter's modes, caps and multisample
 * levels from the constant tables below. ResolvePresentation then reads the modes and levels of
 * the chosen adapter, completes the fields the caller left at 0 and accepts or rejects the set.
 * NullGraphicsDevice::Reset runs it on a copy of its parameters before it touches any surface.
 */
#include "platform/null/NullGraphicsConfig.h"

#include <cstring>

namespace
{
constexpr uint32_t kStandardRefreshHz = 60;
constexpr uint32_t kFastRefreshHz = 75;

struct ModeSize
{
    uint32_t m_width;
    uint32_t m_height;
};
constexpr ModeSize kModeSizes[] = {
    {640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1600, 1200}, {1920, 1080}, {2048, 1536},
};
constexpr EFormat kModeFormats[] = {EFormat_X8R8G8B8, EFormat_R5G6B5};

constexpr uint32_t kMaxTextureTexels = 4096;
constexpr uint32_t kTextureStages = 8;
constexpr uint32_t kUserClipPlanes = 6;
constexpr uint32_t kStreams = 16;
constexpr uint32_t kMaxPrimitives = 0xFFFFF;
constexpr uint32_t kMaxVertexIndex = 0xFFFFFF;

// Cuts the text to N - 1 characters. strncpy writes no terminator when the text fills that space,
// so the last byte is set by hand.
template <size_t N>
void CopyText(std::array<char, N>& destination, const char* text)
{
    std::strncpy(destination.data(), text, N - 1);
    destination[N - 1] = '\0';
}
}

NullGraphicsConfig NullGraphicsConfig::Default()
{
    NullAdapterConfig adapter;
    CopyText(adapter.m_identifier.m_description, "Null graphics adapter");
    CopyText(adapter.m_identifier.m_driver, "null");
    CopyText(adapter.m_identifier.m_deviceName, "null0");
    adapter.m_currentMode = DisplayMode{1024, 768, kStandardRefreshHz, EFormat_X8R8G8B8};
    // The format loop is outermost, so all X8R8G8B8 modes come before the R5G6B5 ones. Each format
    // gets 8 sizes at 60 Hz plus 1024x768 at 75 Hz, which makes 9 modes per format and 18 in all.
    for (EFormat format : kModeFormats)
    {
        for (const ModeSize& size : kModeSizes)
        {
            adapter.m_modes.push_back(DisplayMode{size.m_width, size.m_height, kStandardRefreshHz, format});
            if (size.m_width == 1024)
                adapter.m_modes.push_back(DisplayMode{size.m_width, size.m_height, kFastRefreshHz, format});
        }
    }
    DeviceCaps& caps = adapter.m_caps;
    caps.m_vertexShaderVersion = VertexShaderVersion(3, 0);
    caps.m_pixelShaderVersion = PixelShaderVersion(3, 0);
    caps.m_maxTextureWidth = kMaxTextureTexels;
    caps.m_maxTextureHeight = kMaxTextureTexels;
    caps.m_maxSimultaneousTextures = kTextureStages;
    caps.m_maxUserClipPlanes = kUserClipPlanes;
    caps.m_maxStreams = kStreams;
    caps.m_maxPrimitiveCount = kMaxPrimitives;
    caps.m_maxVertexIndex = kMaxVertexIndex;
    caps.m_numSimultaneousRenderTargets = 1;
    // Types not set here keep 0 levels and are rejected. The number is an exclusive limit for the
    // quality: with 3 levels, 2Samples takes qualities 0 to 2.
    adapter.m_multisampleQualityLevels[EMultisampleType_None] = 1;
    adapter.m_multisampleQualityLevels[EMultisampleType_NonMaskable] = 4;
    adapter.m_multisampleQualityLevels[EMultisampleType_2Samples] = 3;
    adapter.m_multisampleQualityLevels[EMultisampleType_4Samples] = 2;

    NullGraphicsConfig config;
    config.m_adapters.push_back(adapter);
    return config;
}

DeviceResult NullGraphicsConfig::ResolvePresentation(uint32_t adapterIndex, PresentParameters& parameters) const
{
    if (adapterIndex >= m_adapters.size())
        return kDeviceInvalidCall;
    const NullAdapterConfig& adapter = m_adapters[adapterIndex];
    switch (parameters.m_backBufferFormat)
    {
    case EFormat_A8R8G8B8:
    case EFormat_X8R8G8B8:
    case EFormat_R5G6B5:
    case EFormat_X1R5G5B5:
    case EFormat_A2R10G10B10: break;
    default: return kDeviceInvalidCall;
    }
    if (parameters.m_windowed)
    {
        if (parameters.m_backBufferWidth == 0)
            parameters.m_backBufferWidth = m_windowedClientWidth;
        if (parameters.m_backBufferHeight == 0)
            parameters.m_backBufferHeight = m_windowedClientHeight;
    }
    else
    {
        // Only size and refresh rate are compared, and a rate of 0 matches any. With the default
        // modes 1024x768 at 75 Hz is found and 1280x720 at 75 Hz is not.
        bool found = false;
        for (const DisplayMode& mode : adapter.m_modes)
        {
            found = found || (mode.m_width == parameters.m_backBufferWidth &&
                              mode.m_height == parameters.m_backBufferHeight &&
                              (parameters.m_fullScreenRefreshRate == 0 ||
                               mode.m_refreshRate == parameters.m_fullScreenRefreshRate));
        }
        if (!found)
            return kDeviceInvalidCall;
    }
    // The type is tested first because it indexes the level array in the second test.
    if (parameters.m_multisampleType > kMaxMultisampleType ||
        parameters.m_multisampleQuality >= adapter.m_multisampleQualityLevels[parameters.m_multisampleType])
        return kDeviceInvalidCall;
    if (parameters.m_enableAutoDepthStencil && !IsDepthFormat(parameters.m_autoDepthStencilFormat))
        return kDeviceInvalidCall;
    if (parameters.m_backBufferCount == 0)
        parameters.m_backBufferCount = 1;
    return kDeviceOk;
}
