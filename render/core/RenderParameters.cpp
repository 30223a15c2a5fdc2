#include "render/core/RenderParameters.h"

#include <cstring>

namespace
{

constexpr ERenderParameterKind kKinds[ERenderParameter_Last + 1] = {
    ERenderParameterKind_None,      // 0: not a parameter
    ERenderParameterKind_Byte,      // movie playing
    ERenderParameterKind_Float,     // night-time lighting
    ERenderParameterKind_Byte,      // night time
    ERenderParameterKind_Vector3,   // car specular colour
    ERenderParameterKind_Float,     // car specular intensity
    ERenderParameterKind_Vector4,   // shiny road tint
    ERenderParameterKind_Byte,      // enable light glow
    ERenderParameterKind_Float,     // light glow intensity
    ERenderParameterKind_Float,     // tree range
    ERenderParameterKind_Float,     // tree offset
    ERenderParameterKind_Vector4,   // tree colour variation
    ERenderParameterKind_Float,     // tree brightness variation
    ERenderParameterKind_Float,     // car environment lerp factor
    ERenderParameterKind_Vector4,   // directional fade colour
    ERenderParameterKind_Float,     // fade range start
    ERenderParameterKind_Float,     // fade range end
    ERenderParameterKind_Vector4,   // projected headlight colour
    ERenderParameterKind_Vector4,   // tree wall colour
    ERenderParameterKind_Float,     // distortion amount
    ERenderParameterKind_Float,     // glare size
    ERenderParameterKind_Float,     // glare aspect
    ERenderParameterKind_Vector4,   // glare colour
    ERenderParameterKind_Float,     // glare threshold
    ERenderParameterKind_Float,     // glare scale
    ERenderParameterKind_Float,     // glare fixed intensity
    ERenderParameterKind_Vector4,   // glare direction A
    ERenderParameterKind_Integer,   // video playback state
};

constexpr float kDefaultCarSpecularIntensity = 32.0f;
constexpr float kDefaultCarEnvironmentLerpFactor = 0.5f;
constexpr float kDefaultFadeRangeStart = 10.0f;
constexpr float kDefaultFadeRangeEnd = 50.0f;
constexpr int32_t kDefaultVideoPlaybackState = 2;

} // namespace

ERenderParameterKind GetRenderParameterKind(int32_t id)
{
    return id > 0 && id <= ERenderParameter_Last ? kKinds[id] : ERenderParameterKind_None;
}

void RenderParameterBlock::Reset()
{
    for (int id = 0; id < kSlotCount; ++id)
    {
        m_integers[id] = 0;
        m_floats[id] = 0.0f;
        m_vectors[id] = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    }
    m_floats[ERenderParameter_CarSpecularIntensity] = kDefaultCarSpecularIntensity;
    m_vectors[ERenderParameter_ShinyRoadTint] = Vector4(1.0f, 0.0f, 0.0f, 0.0f);
    m_floats[ERenderParameter_CarEnvironmentLerpFactor] = kDefaultCarEnvironmentLerpFactor;
    m_floats[ERenderParameter_FadeRangeStart] = kDefaultFadeRangeStart;
    m_floats[ERenderParameter_FadeRangeEnd] = kDefaultFadeRangeEnd;
    m_vectors[ERenderParameter_ProjectedHeadlightColour] = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    m_vectors[ERenderParameter_GlareColour] = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    m_integers[ERenderParameter_VideoPlaybackState] = kDefaultVideoPlaybackState;
}

void RenderParameterBlock::SetRenderParameter(int32_t id, const void* value)
{
    if (value == nullptr)
    {
        return;
    }
    // Senders point into their own records, which need not be aligned for the kind: copy bytes.
    switch (GetRenderParameterKind(id))
    {
    case ERenderParameterKind_Byte:
        m_integers[id] = *static_cast<const uint8_t*>(value);
        break;
    case ERenderParameterKind_Integer:
        std::memcpy(&m_integers[id], value, sizeof(int32_t));
        break;
    case ERenderParameterKind_Float:
        std::memcpy(&m_floats[id], value, sizeof(float));
        break;
    case ERenderParameterKind_Vector3:
    {
        float xyz[3];
        std::memcpy(xyz, value, sizeof xyz);
        m_vectors[id] = Vector4(xyz[0], xyz[1], xyz[2], 0.0f);
        break;
    }
    case ERenderParameterKind_Vector4:
    {
        float xyzw[4];
        std::memcpy(xyzw, value, sizeof xyzw);
        m_vectors[id] = Vector4(xyzw[0], xyzw[1], xyzw[2], xyzw[3]);
        break;
    }
    case ERenderParameterKind_None:
        break;
    }
}

int32_t RenderParameterBlock::GetInteger(int32_t id) const
{
    const ERenderParameterKind kind = GetRenderParameterKind(id);
    return kind == ERenderParameterKind_Byte || kind == ERenderParameterKind_Integer ? m_integers[id] : 0;
}

float RenderParameterBlock::GetFloat(int32_t id) const
{
    return GetRenderParameterKind(id) == ERenderParameterKind_Float ? m_floats[id] : 0.0f;
}

Vector4 RenderParameterBlock::GetVector(int32_t id) const
{
    const ERenderParameterKind kind = GetRenderParameterKind(id);
    return kind == ERenderParameterKind_Vector3 || kind == ERenderParameterKind_Vector4 ? m_vectors[id]
                                                                                          : Vector4(0.0f, 0.0f, 0.0f, 0.0f);
}

RenderParameterBlock& GetRenderParameterBlock()
{
    static RenderParameterBlock s_block;
    return s_block;
}
