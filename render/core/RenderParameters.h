#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

/// The typed values the game sends the renderer by number (time of day, camera, game view, front
/// end, video states). Numbers 0 and above the last are not parameters: stores to them are ignored,
/// and several callers rely on that by sending 0.
enum ERenderParameter : int32_t
{
    ERenderParameter_MoviePlaying = 1,
    ERenderParameter_NightTimeLighting = 2,
    ERenderParameter_NightTime = 3,
    ERenderParameter_CarSpecularColour = 4,
    ERenderParameter_CarSpecularIntensity = 5,
    ERenderParameter_ShinyRoadTint = 6,
    ERenderParameter_EnableLightGlow = 7,
    ERenderParameter_LightGlowIntensity = 8,
    ERenderParameter_TreeRange = 9,
    ERenderParameter_TreeOffset = 10,
    ERenderParameter_TreeColourVariation = 11,
    ERenderParameter_TreeBrightnessVariation = 12,
    ERenderParameter_CarEnvironmentLerpFactor = 13,
    ERenderParameter_DirectionalFadeColour = 14,
    ERenderParameter_FadeRangeStart = 15,
    ERenderParameter_FadeRangeEnd = 16,
    ERenderParameter_ProjectedHeadlightColour = 17,
    ERenderParameter_TreeWallColour = 18,
    ERenderParameter_DistortionAmount = 19,
    ERenderParameter_GlareSize = 20,
    ERenderParameter_GlareAspect = 21,
    ERenderParameter_GlareColour = 22,
    ERenderParameter_GlareThreshold = 23,
    ERenderParameter_GlareScale = 24,
    ERenderParameter_GlareFixedIntensity = 25,
    ERenderParameter_GlareDirectionA = 26,
    ERenderParameter_VideoPlaybackState = 27,
    ERenderParameter_Last = ERenderParameter_VideoPlaybackState,
};

/// How the value a sender points at is read.
enum ERenderParameterKind : int32_t
{
    ERenderParameterKind_None = 0,   ///< not a parameter number
    ERenderParameterKind_Byte,       ///< one byte, widened to a 32-bit integer
    ERenderParameterKind_Integer,    ///< a 32-bit integer
    ERenderParameterKind_Float,      ///< one float
    ERenderParameterKind_Vector3,    ///< three floats, kept with w = 0
    ERenderParameterKind_Vector4,    ///< four floats, kept as they are
};

/// The kind of a parameter number; None outside 1 to the last.
ERenderParameterKind GetRenderParameterKind(int32_t id);

/// The renderer state's block of typed parameters. Byte and integer parameters are read with
/// GetInteger, floats with GetFloat, vectors with GetVector; reading a parameter as another kind
/// answers zero.
class RenderParameterBlock
{
public:
    RenderParameterBlock() { Reset(); }

    /// Puts every parameter back to its starting value.
    void Reset();
    /// Copies the value the pointer addresses, read as the parameter's kind. Unknown numbers and a
    /// null pointer change nothing.
    void SetRenderParameter(int32_t id, const void* value);

    int32_t GetInteger(int32_t id) const;
    float GetFloat(int32_t id) const;
    Vector4 GetVector(int32_t id) const;

private:
    static constexpr int kSlotCount = ERenderParameter_Last + 1;

    int32_t m_integers[kSlotCount];
    float m_floats[kSlotCount];
    Vector4 m_vectors[kSlotCount];
};

/// The process's parameter block, which the renderer state reads while it draws.
RenderParameterBlock& GetRenderParameterBlock();
