#pragma once

#include "core/maths/Vector4.h"

struct FogBlock;

/// The fog a view's owner hands it: distances in world units, values as the fog curve takes them.
struct ViewFog
{
    float m_nearDistance = 0.0f;
    float m_nearValue = 0.0f;
    float m_farDistance = 0.0f;
    float m_farValue = 0.0f;
    Vector4 m_colour{0.0f, 0.0f, 0.0f, 0.0f};
};

namespace ViewFogMaths
{
/// Added to the near distance when a view stores its fog, world units.
inline constexpr float kNearDistanceOffset = 28.0f;
/// Scale of the far distance when a view stores its fog.
inline constexpr float kFarDistanceScale = 0.167f;
/// Scale of the far value (the clamp percentage) when a view stores its fog.
inline constexpr float kFarValueScale = 0.8f;
/// The fourth component every fog parameter vector carries.
inline constexpr float kFogParamsW = 0.78f;
/// Shortest fog span, world units: a start equal to the end makes a hard edge at the end
/// instead of an infinite slope.
inline constexpr float kMinFogSpan = 1.0e-3f;

/// The fog record a view keeps for the fog its owner gave.
void StoreFog(const ViewFog& fog, FogBlock& block);
} // namespace ViewFogMaths

/// The linear fog curve from start to end: (−k, end × k, 1 − clamp %, 0.78) with k = 1 / (end − start)
/// and the clamp percentage limited to 0-100. A span shorter than kMinFogSpan is widened to it.
Vector4 FogParamsFromRange(float start, float end, float clamp);
