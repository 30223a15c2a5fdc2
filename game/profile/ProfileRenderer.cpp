// The renderer's side of the profile's options: the display modes, the device settings and what the
// device offers.
#include "game/profile/ProfileRenderer.h"

#include "platform/PlatformBackends.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderSettings.h"
#include "render/services/RendererServiceFacade.h"

// The outer index is the adapter number, and each inner list follows the order of that adapter's
// filtered modes. Without a platform the result is empty.
std::vector<std::vector<AdapterMode>> ListAdapterModes()
{
    std::vector<std::vector<AdapterMode>> adapters;
    PlatformBackends* const platform = GetPlatform();
    if (platform == nullptr)
        return adapters;
    // The device's adapters when it has read them from the platform's graphics; else (the profile
    // is made before the device) a reading of its own.
    AdapterList own;
    // The pointer may end up on the local list, so that list is declared outside the branch and
    // lives until the loops below are done.
    const AdapterList* list = &GetRenderDevice().GetAdapterList();
    // A built list counts only if it was read from the graphics object the platform has now; one
    // read from another object is passed over.
    if (!list->IsBuilt() || list->GetGraphics() != &platform->GetGraphics())
    {
        (void)own.Build(platform->GetGraphics());
        list = &own;
    }
    for (uint32_t adapter = 0; adapter < list->GetAdapterCount(); ++adapter)
    {
        DisplayModeList renderModes(*list);
        // The entry is added before the modes are built, so an adapter whose build fails keeps an
        // empty list. Skipping it instead would shift every later adapter down by one.
        std::vector<AdapterMode>& modes = adapters.emplace_back();
        if (DeviceFailed(renderModes.Build(adapter, kAdapterModeMinWidth, kAdapterModeMinHeight, kAdapterModeMaxWidth,
                                           kAdapterModeMaxHeight)))
            continue;
        for (int32_t index = 0; index < renderModes.GetCount(); ++index)
        {
            DisplayMode mode;
            const DisplayModeList::Entry* const entry = renderModes.GetEntry(uint32_t(index));
            if (entry == nullptr || DeviceFailed(renderModes.GetMode(uint32_t(index), mode)))
                continue;
            // The index stored is the entry's own, not the loop counter: this list is cut to the
            // size bounds, so its positions need not match the adapter's numbering that
            // SetRendererDisplayMode expects.
            modes.push_back(
                {mode.m_width, mode.m_height, mode.m_refreshRate, uint32_t(mode.m_format), entry->m_modeIndex});
        }
    }
    return adapters;
}

void SetRendererDisplayMode(uint32_t width, uint32_t height, uint32_t modeIndex)
{
    if (RendererServiceFacade* renderer = GetRendererServiceFacade())
        renderer->SetDisplayMode(width, height, modeIndex);
}

// Without a renderer service the antialiasing, vertical sync and gamma are skipped, but the
// RenderSettings values below are still set.
void ApplyRendererOptions(const ProfileRenderOptions& options)
{
    if (RendererServiceFacade* renderer = GetRendererServiceFacade())
    {
        // The two switches are handed over by address as bytes, hence the locals holding 1 or 0.
        const uint8_t antialiasing = options.m_antialiasing ? 1 : 0;
        const uint8_t verticalSync = options.m_verticalSync ? 1 : 0;
        (void)renderer->SetAntialiasing(&antialiasing);
        (void)renderer->SetVerticalSync(&verticalSync);
        (void)renderer->SetGamma(options.m_deviceGamma);
    }
    RenderSettings::SetNormalMapsEnabled(options.m_normalMaps);
    RenderSettings::SetShadowsEnabled(options.m_shadows);
    RenderSettings::SetShaderLevel(options.m_shaderLevel);
}

void ApplyRendererTextureSize(uint32_t texels)
{
    RenderSettings::SetMaxTextureSize(texels);
}

bool RendererSupportsAntialiasing()
{
    return GetRenderDevice().SupportsAntialiasing();
}

uint32_t RendererShaderLevelCount()
{
    const uint32_t count = GetRenderDevice().GetShaderLevelCount();
    // A device count of 0 becomes 1, so callers have at least one level to offer.
    return count > 0 ? count : 1;
}
