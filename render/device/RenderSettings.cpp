/*
 * Holds the renderer's settings in one constant-initialised struct that the static getters and
 * setters read and write directly. Most setters just store their value; SetShaderLevel also has
 * the registered selector reselect the effects' techniques, and SetNormalMapsEnabled rewrites the
 * component mask. The selector lives outside the struct, so restoring the load values leaves it
 * registered.
 */
#include "render/device/RenderSettings.h"

namespace
{
struct RenderSettingValues
{
    uint32_t m_shaderLevel = RenderSettings::kShaderLevelNotSet;
    uint32_t m_effectShaderLevel = RenderSettings::kDefaultEffectShaderLevel;
    bool m_shadowsEnabled = true;
    bool m_normalMapsEnabled = true;
    uint64_t m_componentMask = RenderSettings::kAllComponents;
    uint32_t m_maxTextureSize = RenderSettings::kDefaultMaxTextureSize;
};

// Constant-initialised, so the settings hold their load values before any static initialiser
// of another file reads them.
constinit RenderSettingValues s_settings{};
constinit EffectTechniqueSelector* s_techniqueSelector = nullptr;
}

void RenderSettings::SetShaderLevel(uint32_t level)
{
    // The stored level starts at 9999, so a first call with 3 still counts as a change although
    // effects already default to 3.
    if (level == s_settings.m_shaderLevel)
        return;
    s_settings.m_shaderLevel = level;
    // Both levels must be stored before the selector is told, because reselection goes by the
    // effect level.
    s_settings.m_effectShaderLevel = level;
    if (s_techniqueSelector != nullptr)
        s_techniqueSelector->ReselectTechniques();
}

uint32_t RenderSettings::GetShaderLevel()
{
    return s_settings.m_shaderLevel;
}

uint32_t RenderSettings::GetEffectShaderLevel()
{
    return s_settings.m_effectShaderLevel;
}

void RenderSettings::SetShadowsEnabled(bool enabled)
{
    s_settings.m_shadowsEnabled = enabled;
}

bool RenderSettings::GetShadowsEnabled()
{
    return s_settings.m_shadowsEnabled;
}

void RenderSettings::SetNormalMapsEnabled(bool enabled)
{
    s_settings.m_normalMapsEnabled = enabled;
    // Built from the full mask, so an earlier SetComponentMask is overwritten; off gives
    // 0xFFFFFFFFFFFFEFFF.
    s_settings.m_componentMask = enabled ? kAllComponents : kAllComponents & ~kNormalMapComponentBit;
}

bool RenderSettings::GetNormalMapsEnabled()
{
    return s_settings.m_normalMapsEnabled;
}

void RenderSettings::SetComponentMask(uint64_t mask)
{
    s_settings.m_componentMask = mask;
}

uint64_t RenderSettings::GetComponentMask()
{
    return s_settings.m_componentMask;
}

void RenderSettings::SetMaxTextureSize(uint32_t texels)
{
    s_settings.m_maxTextureSize = texels;
}

uint32_t RenderSettings::GetMaxTextureSize()
{
    return s_settings.m_maxTextureSize;
}

void RenderSettings::SetTechniqueSelector(EffectTechniqueSelector* selector)
{
    s_techniqueSelector = selector;
}

void RenderSettings::RestoreLoadValues()
{
    // Bypasses the setters, so the selector is not told when the levels go back.
    s_settings = RenderSettingValues{};
}
