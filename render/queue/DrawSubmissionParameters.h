/*
 * Gives the draw code one set of parameter ids, worked out at compile time from shader parameter
 * names, along with constant vectors and a helper for directions. Code that fills a parameter set
 * stores each value under one of these ids, and a later search with the same id finds it again, as
 * the tree lighting does for the object matrix. The quoted string decides the id, prefix included,
 * so it has to match the name used on the shader side, while the C++ name can change freely.
 */
#pragma once

// Parameter names and constant vectors shared by the draw submission files (frame set-up, model
// draws, particle/dynamic/sprite draws). Private to those files.

#include "render/effects/NameId.h"

#include "core/maths/Vector4.h"

#include <cstdint>

namespace DrawSubmissionParameters
{
namespace Names
{
inline constexpr uint32_t kWorldToScreen = NameId("s_WorldToScreen");
inline constexpr uint32_t kWorldToCam = NameId("g_WorldToCam");
inline constexpr uint32_t kCamPos = NameId("s_CamPos");
inline constexpr uint32_t kCamDir = NameId("s_CamDir");
inline constexpr uint32_t kDirectionalColour = NameId("s_LightDirectionalColour");
// The scene light and the shadow volumes both use this id: a shadow packet stores the shadow
// direction under it.
inline constexpr uint32_t kDirectionalDirection = NameId("s_LightDirectionalDirection");
inline constexpr uint32_t kAmbientColour = NameId("s_LightAmbientColour");
inline constexpr uint32_t kAmbientDirection = NameId("s_LightAmbientDirection");
inline constexpr uint32_t kSpecColourAndPower = NameId("g_SpecColourAndPower");
inline constexpr uint32_t kEnvSpecColourAndLerp = NameId("g_envSpecColourAndLerpFactor");
inline constexpr uint32_t kAmbientDirectionIntensity = NameId("s_LightAmbientDirectionIntensity");
inline constexpr uint32_t kFogParams = NameId("s_FogParams");
inline constexpr uint32_t kFogColour = NameId("s_FogColour");
inline constexpr uint32_t kWorldToEnvMap = NameId("s_WorldToEnvMap");
// Scale sits in the first two components and translation in the last two.
inline constexpr uint32_t kUvScaleAndTranslate = NameId("g_UVScaleAndTranslate");
inline constexpr uint32_t kProjectedLightColour = NameId("g_ProjectedLightColour");
inline constexpr uint32_t kProjectedLightDir = NameId("g_ProjectedLightDir");
inline constexpr uint32_t kTexToWorld = NameId("s_TexToWorld");
inline constexpr uint32_t kObjectToWorld = NameId("g_ObjectToWorld");
inline constexpr uint32_t kObjectToScreen = NameId("g_ObjectToScreen");
/// The particle shaders' projection of camera-space corner offsets.
inline constexpr uint32_t kCameraToScreen = NameId("s_CameraToScreen");
inline constexpr uint32_t kVertexScaleFactor = NameId("g_VertexScaleFactor");
inline constexpr uint32_t kEmissiveAmount = NameId("g_fEmissiveAmount");
inline constexpr uint32_t kReflectiveAmount = NameId("g_fReflectiveAmount");
inline constexpr uint32_t kLightInstanceColour = NameId("g_LightInstanceColour");
inline constexpr uint32_t kLightInstanceDirection = NameId("g_LightInstanceDirection");
inline constexpr uint32_t kLightInstanceAmbient = NameId("s_LightInstanceAmbientColour");
inline constexpr uint32_t kAlpha = NameId("g_fAlpha");
inline constexpr uint32_t kColourWeights = NameId("g_colourWeightsVec");
inline constexpr uint32_t kDamageFactor = NameId("g_DamageFactor");
// Holds a whole bone palette, added with its matrix count, where most other ids stand for a single
// value.
inline constexpr uint32_t kWorldMatrixArray = NameId("g_mWorldMatrixArray");
inline constexpr uint32_t kExtrusion = NameId("g_fExtrusion");
inline constexpr uint32_t kTimeAndConstants = NameId("g_TimeAndConstants");
inline constexpr uint32_t kDiffuseSampler = NameId("g_samDiffuse");
} // namespace Names

inline constexpr Vector4 kZero{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vector4 kOne{1.0f, 1.0f, 1.0f, 1.0f};
// Scale 1 and translation 0, which leaves texture coordinates unchanged.
inline constexpr Vector4 kDefaultUv{1.0f, 1.0f, 0.0f, 0.0f};
inline constexpr Vector4 kDownwards{0.0f, -1.0f, 0.0f, 0.0f};
inline constexpr Vector4 kBlackOpaque{0.0f, 0.0f, 0.0f, 1.0f};

/// Alignment of a geometry record copied into the frame arena, bytes.
inline constexpr uint32_t kGeometryRecordAlignment = 4;

/// The vector scaled to unit length in x, y and z; zero for a zero vector.
inline Vector4 Normalised3(const Vector4& v)
{
    // The length test avoids a division by zero, so callers can pass a direction that may vanish,
    // such as that from a tree to a camera at the same point. For example, (0, 3, 4) has length 5
    // and becomes (0, 0.6, 0.8).
    const float length = v.Length3();
    return length > 0.0f ? v.Scale3(1.0f / length) : kZero;
}
} // namespace DrawSubmissionParameters
