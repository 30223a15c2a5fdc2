#pragma once

#include "core/maths/Vector4.h"
#include "render/core/ViewFog.h"

#include <cstdint>

class ConfigTokenizer;

/// Every lighting, fog, sky, street-lamp, tree, water and vehicle-lighting value of one mood, read
/// from the mood's lighting file. The time of day blends two of them into the record the renderer
/// and the effects read.
class LightingSettings
{
public:
    /// The number of keys a lighting file may give.
    static constexpr int kKeyCount = 55;
    /// What FOG_COLOUR_2 holds while the file has not given it.
    static constexpr Vector4 kNoFogColour2{-1.0f, -1.0f, -1.0f, -1.0f};
    /// What DIRECTIONAL_FADE_COLOUR holds while the file has not given it.
    static constexpr Vector4 kNoDirectionalFadeColour{1.0f, 0.0f, 1.0f, 1.0f};

    /// The key names in the order the reader tries them.
    static const char* GetKeyName(int key);
    /// The value a key sets, as up to four numbers; answers how many (0 for no such key).
    int GetKeyValue(int key, float (&out)[4]) const;

    /// Parses a lighting file held by the tokenizer from its start: the last value of a key wins,
    /// a word that is no key skips its line, a number that is missing or not finite leaves its
    /// component as it was. Sets loaded and has fog colour 2.
    void ParseKeys(const ConfigTokenizer& text);
    /// Makes this record the blend of a and b with the weight g (0 gives a, 1 gives b's values but
    /// a's switches); the fog colour turns with the camera's forward axis where a mood has a second
    /// fog colour. The start hour, name, loaded flag and sun direction stay.
    void Blend(const LightingSettings& a, const LightingSettings& b, float g, const Vector4& cameraForward);
    /// Copies every value.
    void CopyFrom(const LightingSettings& other) { *this = other; }

    int32_t m_startHour = 0;
    bool m_loaded = false;
    char m_name[132] = {};
    Vector4 m_sunDirection{0.0f, 0.0f, 0.0f, 0.0f};

    Vector4 m_lightAmbientColour{0.3984375f, 0.3984375f, 0.3984375f, 1.0f};
    Vector4 m_lightDirectionalColour{1.1015625f, 1.1015625f, 1.1015625f, 1.0f};
    Vector4 m_lightDirectionalVector{0.579f, -0.573f, -0.579f, 0.0f};
    Vector4 m_shadowVector{0.455f, -0.766f, -0.455f, 0.0f};
    /// FOG_NEARDISTANCE, FOG_NEARVALUE, FOG_FARDISTANCE, FOG_FARVALUE and FOG_COLOUR as one block.
    ViewFog m_fog{50.0f, 0.0f, 1050.0f, 1350.0f, Vector4{0.5f, 0.5f, 0.6f, 1.0f}};
    /// w: CAR_SPECULAR_INTENSITY.
    Vector4 m_carSpecularColour{1.0f, 1.0f, 1.0f, 1.0f};
    float m_carSpecularIntensityAwaySun = 0.78f;
    Vector4 m_nearWaterColour{1.0f, 1.0f, 1.0f, 1.0f};
    /// w: SHINY_ROAD_INTENSITY.
    Vector4 m_shinyRoadTint{1.0f, 1.0f, 1.0f, 1.0f};
    Vector4 m_shinyWaterTint{1.0f, 1.0f, 1.0f, 1.0f};
    /// w: SHORE_WAVE_INTENSITY; x, y, z also take PARTICLE_INTENSITY's further components.
    Vector4 m_shoreWaveColour{1.0f, 1.0f, 1.0f, 1.0f};
    /// w: PARTICLE_INTENSITY's first component.
    Vector4 m_particleColour{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_dynamicSkydomeIndex = 0;
    Vector4 m_fogColour2 = kNoFogColour2;
    Vector4 m_eastClouds{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_westClouds{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_dynamicSunOn = 0;
    int32_t m_dynamicMoonOn = 0;
    Vector4 m_sunMoonColour{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_sunMoonGlowColour{0.0f, 0.0f, 0.0f, 1.0f};
    float m_sunMoonSizeModifier = 0.0f;
    float m_sunMoonGlowSizeModifier = 0.0f;
    int32_t m_skyStaticSphereSubstance = 0;
    float m_streetLightOpacity = 1.0f;
    float m_treeShadowOpacity = 1.0f;
    float m_streetLampSizeXModifier = 1.0f;
    float m_streetLampSizeYModifier = 1.0f;
    int32_t m_streetLampSubstance = 0;
    float m_nightTimeLighting = 0.0f;
    bool m_nightTime = false;
    bool m_vehicleHeadlightBeams = false;
    bool m_vehicleHeadlightFlares = false;
    bool m_vehicleLampBlurs = false;
    bool m_vehicleLitInstance = false;
    bool m_vehicleShadow = true;
    bool m_vehicleBlobShadow = true;
    float m_headLightIntensity = 0.6f;
    bool m_enableLightGlow = true;
    float m_lightGlowIntensity = 0.2f;
    float m_treeRange = 0.35f;
    float m_treeOffset = 0.25f;
    float m_treeColourVariation = 0.32f;
    float m_treeBrightnessVariation = 0.3f;
    Vector4 m_treeWallColour{1.0f, 0.0f, 1.0f, 0.0f};
    Vector4 m_projectedHeadlightColour{1.0f, 1.0f, 1.0f, 1.0f};
    float m_carEnvironmentLerpFactor = 0.35f;
    Vector4 m_directionalFadeColour = kNoDirectionalFadeColour;

    bool m_hasFogColour2 = false;
};
