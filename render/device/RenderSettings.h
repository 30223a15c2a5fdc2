#pragma once

#include <cstdint>

/// Told when the shader level changes, so that every compiled effect picks its technique again.
/// The resource registry of compiled effects implements it.
class EffectTechniqueSelector
{
public:
    virtual ~EffectTechniqueSelector() = default;

    /// Choose the technique of every loaded effect again for the current effect shader level.
    virtual void ReselectTechniques() = 0;
};

/// The renderer's global settings, written by the options screens and read by the rendering code:
/// shader level, shadows, normal maps (and the component mask that follows from them) and the
/// maximum texture size. Process-wide, main thread only. (Whether play is windowed is the
/// framework's WindowedMode.)
class RenderSettings
{
public:
    static constexpr uint32_t kShaderLevelNotSet = 9999;
    static constexpr uint32_t kDefaultEffectShaderLevel = 3;
    static constexpr uint32_t kDefaultMaxTextureSize = 2048;   ///< texels
    static constexpr uint64_t kAllComponents = ~uint64_t(0);
    /// Bit of the normal-map material component, which the component mask drops while normal
    /// maps are switched off.
    static constexpr uint64_t kNormalMapComponentBit = 0x1000;

    /// Stores a new shader level (the options' level plus one) and makes it the level by which
    /// effects choose their technique; when it changed, the effects choose again.
    static void SetShaderLevel(uint32_t level);
    static uint32_t GetShaderLevel();
    /// The level technique selection uses.
    static uint32_t GetEffectShaderLevel();

    static void SetShadowsEnabled(bool enabled);
    static bool GetShadowsEnabled();

    /// Switches normal maps and rewrites the component mask to match.
    static void SetNormalMapsEnabled(bool enabled);
    static bool GetNormalMapsEnabled();

    static void SetComponentMask(uint64_t mask);
    static uint64_t GetComponentMask();

    /// Texels; DDS textures larger than this lose their top mip levels when loaded.
    static void SetMaxTextureSize(uint32_t texels);
    static uint32_t GetMaxTextureSize();

    /// The effects to tell when the shader level changes (null: none loaded yet).
    static void SetTechniqueSelector(EffectTechniqueSelector* selector);

    /// Puts every setting back to the value it has when the program loads (tests and restarts).
    static void RestoreLoadValues();
};
