#pragma once

#include <cstdint>
#include <vector>

/// One display mode an adapter offers, as the display page lists it.
struct AdapterMode
{
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_refresh = 0;
    uint32_t m_format = 0;
    /// The mode's index in the adapter's own list, which the renderer takes to set it.
    uint32_t m_index = 0;
};

/// The sizes the display page offers, bounds included.
inline constexpr uint32_t kAdapterModeMinWidth = 640;
inline constexpr uint32_t kAdapterModeMinHeight = 480;
inline constexpr uint32_t kAdapterModeMaxWidth = 2048;
inline constexpr uint32_t kAdapterModeMaxHeight = 1536;

/// The renderer's adapters and the modes of each within the sizes above, in the adapter's order;
/// empty without adapters.
std::vector<std::vector<AdapterMode>> ListAdapterModes();
/// Has the renderer switch to a mode of adapter 0 (its index in the adapter's list).
void SetRendererDisplayMode(uint32_t width, uint32_t height, uint32_t modeIndex);

/// The renderer settings the options apply.
struct ProfileRenderOptions
{
    bool m_antialiasing = false;
    bool m_verticalSync = false;
    /// The device's gamma value (the options show 3.0 minus it).
    float m_deviceGamma = 1.0f;
    bool m_normalMaps = true;
    bool m_shadows = true;
    /// The renderer's shader level (the options' level + 1).
    uint32_t m_shaderLevel = 1;
};
void ApplyRendererOptions(const ProfileRenderOptions& options);
/// The largest texture size the renderer loads (outside play only).
void ApplyRendererTextureSize(uint32_t texels);
bool RendererSupportsAntialiasing();
/// The shader levels the device offers (at least 1).
uint32_t RendererShaderLevelCount();
